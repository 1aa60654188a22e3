// How an instruction names a variable: a pair of operand words, the table
// offset and the frame offset.  Global forms use the first word and skip
// the second; local twins use the second, relative to the frame pointer
// (csp) in the machine stack segment.
#pragma once

#include <cstdint>

#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "pc/memory.h"
#include "startup/symbol_tables.h"

namespace qel {

// The variable of a global form, in the table's storage.
inline FarPtr global_var(int table) {
  uint16_t offset = fetch_word();
  M.ip = uint16_t(M.ip + 2);
  return far_ptr(table_seg(table), offset);
}

// The variable of a local twin, in the current frame.
inline FarPtr local_var() {
  M.ip = uint16_t(M.ip + 2);
  return far_ptr(M.stack_seg, uint16_t(M.csp + fetch_word()));
}

// The same for hot handlers.
inline Far global_var(HotRegs& r, int table) {
  uint16_t offset = r.code_word(r.ip);
  r.skip_words(2);
  return Far(table_seg(table), offset);
}
inline Far local_var(HotRegs& r) {
  r.skip_words(1);
  return Far(M.stack_seg, uint16_t(M.csp + r.fetch_word()));
}

// A variable of a two-variable local twin: a frame offset of 0 names the
// table, any other the frame.
inline FarPtr global_or_local_var(int table) {
  uint16_t offset = fetch_word();
  uint16_t frame = fetch_word();
  return frame ? far_ptr(M.stack_seg, uint16_t(M.csp + frame)) : far_ptr(table_seg(table), offset);
}

inline Far global_or_local_var(HotRegs& r, int table) {
  uint16_t offset = r.fetch_word();
  uint16_t frame = r.fetch_word();
  return frame ? Far(M.stack_seg, uint16_t(M.csp + frame)) : Far(table_seg(table), offset);
}

// A far address n bytes further on, wrapping inside its segment.
inline FarPtr far_add(FarPtr p, uint32_t n) { return far_ptr(far_seg(p), uint16_t(far_off(p) + n)); }

// Copies n bytes between far addresses as if through a buffer, so the
// ranges may overlap and either may wrap its segment.
void copy_far(FarPtr to, FarPtr from, uint32_t n);

// Stored forms of the integer types, through any far address.
template <typename U> U peek_as(FarPtr p);
template <> inline uint8_t peek_as<uint8_t>(FarPtr p) { return peek8(p); }
template <> inline uint16_t peek_as<uint16_t>(FarPtr p) { return peek16(p); }
template <> inline uint32_t peek_as<uint32_t>(FarPtr p) { return peek32(p); }
template <> inline uint64_t peek_as<uint64_t>(FarPtr p) { return peek64(p); }
inline void poke_as(FarPtr p, uint8_t v) { poke8(p, v); }
inline void poke_as(FarPtr p, uint16_t v) { poke16(p, v); }
inline void poke_as(FarPtr p, uint32_t v) { poke32(p, v); }
inline void poke_as(FarPtr p, uint64_t v) { poke64(p, v); }

// Exchanges the U-sized values at two addresses.
template <typename U> void swap_at(FarPtr a, FarPtr b) {
  U va = peek_as<U>(a), vb = peek_as<U>(b);
  poke_as(a, vb);
  poke_as(b, va);
}

}  // namespace qel
