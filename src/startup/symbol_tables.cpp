/*
 * Keeps each symbol table's storage block as large as the element count read from the program file
 * requires, while current_count records what the block holds now. Sizing compares the two counts
 * and allocates, grows, shrinks or frees accordingly; clearing works on whatever is held.
 */
#include "startup/symbol_tables.h"

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/run_time_state.h"
#include "pc/memory.h"
#include "values/string_heap.h"

namespace qel {

SymbolTable symbol_tables[kTableCount];
KEPT_WITH_THE_RUN(symbol_tables);

void clear_symbol_table_descriptors() {
  for (auto& t : symbol_tables) t = SymbolTable{};
}

void size_symbol_tables() {
  for (int i = 0; i < kTableCount; i++) {
    SymbolTable& t = symbol_tables[i];
    if (t.read_count == t.current_count) continue;
    uint32_t bytes = uint32_t(t.read_count) * kElementSize[i];
    // With four-byte elements, 8191 of them (32764 bytes) pass and 8192 (32768 bytes) raise.
    if (bytes > 0x7FFF) raise(kErrProcTooBig);
    uint32_t kept = uint32_t(t.current_count) * kElementSize[i];
    if (bytes == 0) {
      far_release(t.seg);
      t.seg = 0;
    } else {
      uint16_t seg = far_resize(t.seg, bytes);
      if (!seg) raise(kErrOutOfMemory);
      t.seg = seg;
      if (bytes > kept) fill_block(seg, uint16_t(kept), 0, bytes - kept);
    }
    t.current_count = t.read_count;
  }
  const SymbolTable& strings = symbol_tables[TABLE_F];
  // A zero pointer marks a string variable that was just added or zeroed; this runs on every call,
  // even when no count changed.
  for (uint16_t i = 0; i < strings.current_count; i++) {
    FarPtr variable = far_ptr(strings.seg, uint16_t(4 * i));
    if (peek32(variable) == 0) poke32(variable, kEmptyString);
  }
}

void clear_table(int table) {
  const SymbolTable& t = symbol_tables[table];
  if (t.seg) fill_block(t.seg, 0, 0, uint32_t(t.current_count) * kElementSize[table]);
}

}  // namespace qel
