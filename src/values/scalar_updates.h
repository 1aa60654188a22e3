// Compound updates of integer (32-bit), word (16-bit) and byte storage:
// the stored value combined with the top slot, modulo the width.  Shared by
// the variable opcodes and the reference opcodes.
#pragma once

#include <cstdint>

#include "machine/errors.h"
#include "machine/machine.h"
#include "numbers/real.h"
#include "values/variable_access.h"

namespace qel::update {

template <typename U> U add(U a, int32_t b) { return U(a + uint32_t(b)); }
template <typename U> U sub(U a, int32_t b) { return U(a - uint32_t(b)); }
template <typename U> U mul(U a, int32_t b) { return U(uint32_t(a) * uint32_t(b)); }
template <typename U> U bit_and(U a, int32_t b) { return U(a & uint32_t(b)); }
template <typename U> U bit_or(U a, int32_t b) { return U(a | uint32_t(b)); }
template <typename U> U bit_xor(U a, int32_t b) { return U(a ^ uint32_t(b)); }

// The count is the low byte modulo 32; counts of at least the width give 0.
template <typename U> U shl(U a, int32_t b) {
  unsigned n = uint8_t(b) & 31;
  return n >= 8 * sizeof(U) ? U(0) : U(uint32_t(a) << n);
}
template <typename U> U shr(U a, int32_t b) {
  unsigned n = uint8_t(b) & 31;
  return n >= 8 * sizeof(U) ? U(0) : U(uint32_t(a) >> n);
}

// Integers and words divide signed, truncating towards zero (the most
// negative value divided by -1 wraps to itself); bytes divide unsigned.
template <typename U> U div(U a, int32_t b);
template <> inline uint32_t div<uint32_t>(uint32_t a, int32_t b) {
  if (b == 0) raise(kErrDivideByZero);
  if (int32_t(a) == INT32_MIN && b == -1) return a;
  return uint32_t(int32_t(a) / b);
}
template <> inline uint16_t div<uint16_t>(uint16_t a, int32_t b) {
  int16_t d = int16_t(b);
  if (d == 0) raise(kErrDivideByZero);
  return uint16_t(int32_t(int16_t(a)) / d);
}
template <> inline uint8_t div<uint8_t>(uint8_t a, int32_t b) {
  uint8_t d = uint8_t(b);
  if (d == 0) raise(kErrDivideByZero);
  return uint8_t(a / d);
}

// The stored value at p := op(stored value, top); the top slot is popped.
// The operand stays on the stack when the operation fails.
template <typename U, U (*Op)(U, int32_t)> inline void apply(FarPtr p) {
  poke_as(p, Op(peek_as<U>(p), slot_int(slot())));
  drop_slots();
}

// The same in a hot handler, through its memory policy.
template <class Mem, typename U, U (*Op)(U, int32_t)> inline void apply(HotRegs& r, Far p) {
  Mem::poke_as(p, Op(Mem::template peek_as<U>(p), r.top_int()));
  r.drop_slots();
}

}  // namespace qel::update
