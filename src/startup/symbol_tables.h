// The descriptors of the 22 symbol tables: where each table's storage is,
// how many elements the program file asks for and how many it has now.
#pragma once

#include <cstdint>

#include "startup/program_file.h"

namespace qel {

struct SymbolTable {
  uint16_t seg = 0;            // storage block (offset 0), 0 if none
  uint16_t read_count = 0;     // element count from the program file
  uint16_t current_count = 0;  // element count the storage holds
};
extern SymbolTable symbol_tables[kTableCount];

inline uint16_t table_seg(int table) { return symbol_tables[table].seg; }
// Whether `size` bytes at byte offset `offset` lie inside the table's elements.
inline bool table_holds(int table, uint16_t offset, uint32_t size) {
  return uint32_t(offset) + size <= uint32_t(symbol_tables[table].current_count) * kElementSize[table];
}

void clear_symbol_table_descriptors();

// Resizes every table whose read count differs from its current count and
// zero-fills the elements added.  122 for a table of more than 32767
// bytes, -8 when memory is lacking.
void size_symbol_tables();

// Zero-fills every element of a table.
void clear_table(int table);

}  // namespace qel
