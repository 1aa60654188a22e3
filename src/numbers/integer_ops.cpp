// Opcodes on the integer form: arithmetic modulo 2^32, logical and bit
// operations, shifts and rotations on 32, 16 and 8 bits, comparisons and
// range checks.  Only bytes 0-3 of a slot are read or written.  All of
// them are hot handlers.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "numbers/integer_steps.h"
#include "numbers/real.h"

namespace qel {

namespace {

// Negation, shifts and rotations treat the integer as unsigned bits, since signed overflow is
// undefined in C++ and a signed right shift would copy the sign bit downwards.
inline uint32_t top_bits(const HotRegs& r) { return uint32_t(r.top_int()); }
inline void set_top_bits(const HotRegs& r, uint32_t v) { r.set_top_int(int32_t(v)); }
inline void set_top_truth(const HotRegs& r, bool t) { r.set_top_int(t ? -1 : 0); }

using integer::magnitude;

// A := f(A, B), B popped.
template <typename F>
inline void binary_int(HotRegs& r, F f) {
  // B has to come off first: after the pop top_int is A, which the result overwrites in place.
  int32_t b = r.pop_int();
  r.set_top_int(f(r.top_int(), b));
}

// Counts of the 16- and 8-bit forms: the low byte of B modulo 32.
inline unsigned narrow_count(HotRegs& r) { return unsigned(r.pop_int()) & 0xFF & 31; }

// The cut to 16 bits drops everything above bit 15 before the sign is spread, so 0x18000 gives
// -32768.
inline int32_t sign_extend16(uint32_t v) { return int16_t(uint16_t(v)); }
inline uint32_t rotate_left(uint32_t v, unsigned n, unsigned width) {
  // Width 32 needs its own mask because shifting a 32-bit value by 32 is undefined.
  uint32_t mask = width == 32 ? ~0u : (1u << width) - 1;
  n %= width;
  v &= mask;
  // A zero count is split off for the same reason: at width 32 the right shift would be by 32.
  // With v 0x81, n 1 and width 8, 0x102 | 0x01 is 0x103, masked to 0x03.
  return n == 0 ? v : ((v << n) | (v >> (width - n))) & mask;
}
// Narrow counts run up to 31, so a count at or past the width yields 0 here. The width must stay
// below 32 for the mask to be defined.
inline uint32_t shift_left(uint32_t v, unsigned n, unsigned width) {
  return n >= width ? 0 : (v << n) & ((1u << width) - 1);
}
// The mask is applied before the shift, or bits above the narrow value would slide into it: 0x1F0
// by 4 at width 8 gives 0x0F, not 0x1F.
inline uint32_t shift_right(uint32_t v, unsigned n, unsigned width) {
  return n >= width ? 0 : (v & ((1u << width) - 1)) >> n;
}

[[noreturn]] void check_failed() { raise(kErrBound); }

}  // namespace

// Arithmetic.
HotRegs op_half_int(HotRegs r) { r.set_top_int(r.top_int() / 2); RETURN_NEXT(r); }
HotRegs op_neg_int(HotRegs r) { set_top_bits(r, 0u - top_bits(r)); RETURN_NEXT(r); }
// The magnitude of -2^31 is 2^31, whose bit pattern reads back as -2^31, so this one input keeps a
// negative result.
HotRegs op_abs_int(HotRegs r) { set_top_bits(r, magnitude(r.top_int())); RETURN_NEXT(r); }
HotRegs op_sgn_int(HotRegs r) { r.set_top_int((r.top_int() > 0) - (r.top_int() < 0)); RETURN_NEXT(r); }
HotRegs op_min_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return b < a ? b : a; }); RETURN_NEXT(r); }
HotRegs op_max_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return b > a ? b : a; }); RETURN_NEXT(r); }

// (X * Y) / Z on signed 16-bit operands; a zero Z or a quotient outside 16
// bits is the processor's divide fault.
HotRegs op_muldiv_word(HotRegs r) {
  // The operands were pushed in the order X, Y, Z. The low word of each is taken as signed, so
  // 65535 counts as -1.
  int32_t z = int16_t(r.pop_int());
  int32_t y = int16_t(r.pop_int());
  int32_t x = int16_t(r.top_int());
  if (z == 0) raise(kErrMath2);
  // The largest product, -32768 * -32768, is 2^30 and fits 32 bits. 300 * 200 / 7 is 60000 / 7,
  // truncated to 8571; with Z 1 the quotient 60000 fails the next test.
  int32_t q = x * y / z;
  if (q < -32768 || q > 32767) raise(kErrMath2);
  r.set_top_int(q);
  RETURN_NEXT(r);
}

// Logical operations, bitwise.
HotRegs op_eqv_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return ~(a ^ b); }); RETURN_NEXT(r); }
// On truth values this gives 0 for A -1 with B 0, and -1 for the other three pairs.
HotRegs op_imp_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return ~a | b; }); RETURN_NEXT(r); }
HotRegs op_not_int(HotRegs r) { r.set_top_int(~r.top_int()); RETURN_NEXT(r); }

// Shifts and rotations.
HotRegs op_shl_int(HotRegs r) {
  // Shifting by 32 or more is undefined in C++, so the count is taken modulo 32: 33 shifts by 1,
  // and 32 leaves the value unchanged.
  unsigned n = unsigned(r.pop_int()) & 31;
  set_top_bits(r, top_bits(r) << n);
  RETURN_NEXT(r);
}
HotRegs op_shr_int(HotRegs r) {
  unsigned n = unsigned(r.pop_int()) & 31;
  // Zeros enter at bit 31, so -1 shifted by 1 becomes 2147483647.
  set_top_bits(r, top_bits(r) >> n);
  RETURN_NEXT(r);
}
HotRegs op_shl_int_lit(HotRegs r) { set_top_bits(r, top_bits(r) << (r.fetch_word() & 31)); RETURN_NEXT(r); }
HotRegs op_shr_int_lit(HotRegs r) { set_top_bits(r, top_bits(r) >> (r.fetch_word() & 31)); RETURN_NEXT(r); }
HotRegs op_rol_int(HotRegs r) {
  unsigned n = unsigned(r.pop_int()) & 31;
  set_top_bits(r, rotate_left(top_bits(r), n, 32));
  RETURN_NEXT(r);
}
HotRegs op_ror_int(HotRegs r) {
  unsigned n = unsigned(r.pop_int()) & 31;
  // A right rotation by n is a left one by 32 - n; for n 0 that is 32, which rotate_left reduces
  // to 0.
  set_top_bits(r, rotate_left(top_bits(r), 32 - n, 32));
  RETURN_NEXT(r);
}
HotRegs op_shl_word(HotRegs r) {
  unsigned n = narrow_count(r);
  // The 16-bit result is stored sign-extended: 0x4000 shifted by 1 is 0x8000, stored as -32768.
  r.set_top_int(sign_extend16(shift_left(top_bits(r), n, 16)));
  RETURN_NEXT(r);
}
HotRegs op_shr_word(HotRegs r) {
  unsigned n = narrow_count(r);
  // The shift brings zeros into bit 15, so the sign extension can give a negative result only for
  // a count of 0.
  r.set_top_int(sign_extend16(shift_right(top_bits(r), n, 16)));
  RETURN_NEXT(r);
}
HotRegs op_rol_word(HotRegs r) {
  unsigned n = narrow_count(r);
  r.set_top_int(sign_extend16(rotate_left(top_bits(r), n, 16)));
  RETURN_NEXT(r);
}
HotRegs op_ror_word(HotRegs r) {
  // Reducing first keeps 16 - n between 1 and 16: a count of 20 becomes 4, hence a left rotation
  // by 12.
  unsigned n = narrow_count(r) % 16;
  r.set_top_int(sign_extend16(rotate_left(top_bits(r), 16 - n, 16)));
  RETURN_NEXT(r);
}
HotRegs op_shl_byte(HotRegs r) {
  unsigned n = narrow_count(r);
  // Unlike the 16-bit forms, the byte forms store a zero-extended result, 0 to 255, clearing bits
  // 8 to 31.
  set_top_bits(r, shift_left(top_bits(r), n, 8));
  RETURN_NEXT(r);
}
HotRegs op_shr_byte(HotRegs r) {
  unsigned n = narrow_count(r);
  set_top_bits(r, shift_right(top_bits(r), n, 8));
  RETURN_NEXT(r);
}
HotRegs op_rol_byte(HotRegs r) {
  unsigned n = narrow_count(r);
  set_top_bits(r, rotate_left(top_bits(r), n, 8));
  RETURN_NEXT(r);
}
HotRegs op_ror_byte(HotRegs r) {
  unsigned n = narrow_count(r) % 8;
  set_top_bits(r, rotate_left(top_bits(r), 8 - n, 8));
  RETURN_NEXT(r);
}

// Single bits, numbered by B and 31.
HotRegs op_bit_set(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return int32_t(uint32_t(a) | 1u << (b & 31)); }); RETURN_NEXT(r); }
// The bit number wraps modulo 32, so 33 names bit 1 and -1 names bit 31.
HotRegs op_bit_clear(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return int32_t(uint32_t(a) & ~(1u << (b & 31))); }); RETURN_NEXT(r); }
HotRegs op_bit_toggle(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return int32_t(uint32_t(a) ^ 1u << (b & 31)); }); RETURN_NEXT(r); }
HotRegs op_bit_test(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return (uint32_t(a) >> (b & 31)) & 1 ? -1 : 0; }); RETURN_NEXT(r); }
// Testing bit 0 also works for negative values, where a remainder by 2 would be -1: -3 & 1 is 1.
HotRegs op_odd_int(HotRegs r) { set_top_truth(r, r.top_int() & 1); RETURN_NEXT(r); }
HotRegs op_even_int(HotRegs r) { set_top_truth(r, !(r.top_int() & 1)); RETURN_NEXT(r); }

// Halves and widths.
HotRegs op_swap_words(HotRegs r) { set_top_bits(r, top_bits(r) << 16 | top_bits(r) >> 16); RETURN_NEXT(r); }
HotRegs op_make_long(HotRegs r) {
  // B is masked so that the sign bits of a negative low half do not overwrite A: A 1 and B -1 give
  // 0x0001FFFF.
  binary_int(r, [](int32_t a, int32_t b) { return int32_t(uint32_t(a) << 16 | (uint32_t(b) & 0xFFFF)); });
  RETURN_NEXT(r);
}
HotRegs op_sext_word(HotRegs r) { r.set_top_int(sign_extend16(top_bits(r))); RETURN_NEXT(r); }
HotRegs op_zext_word(HotRegs r) { set_top_bits(r, top_bits(r) & 0xFFFF); RETURN_NEXT(r); }
HotRegs op_zext_byte(HotRegs r) { set_top_bits(r, top_bits(r) & 0xFF); RETURN_NEXT(r); }

// Comparisons, signed.

// Range checks: the checked value stays on the stack.
HotRegs op_check_range(HotRegs r) {
  // The value was pushed first, then low, then high. Both bounds are inclusive, and with low above
  // high every value fails.
  int32_t high = r.pop_int();
  int32_t low = r.pop_int();
  int32_t v = r.top_int();
  if (v < low || v > high) check_failed();
  RETURN_NEXT(r);
}
HotRegs op_check_int16(HotRegs r) {
  if (r.top_int() < -32768 || r.top_int() > 32767) check_failed();
  RETURN_NEXT(r);
}
HotRegs op_check_word(HotRegs r) {
  if (r.top_int() < 0 || r.top_int() > 65535) check_failed();
  RETURN_NEXT(r);
}
HotRegs op_check_byte(HotRegs r) {
  if (r.top_int() < 0 || r.top_int() > 255) check_failed();
  RETURN_NEXT(r);
}

// Stack operations on the integer bytes only.
HotRegs op_dup_int(HotRegs r) {
  // The value is read before push_slot, because afterwards top_int refers to the new slot.
  int32_t v = r.top_int();
  r.push_slot();
  r.set_top_int(v);
  RETURN_NEXT(r);
}
HotRegs op_rot3_int(HotRegs r) {
  // All three are read before any is written, as each slot is both a source and a target. The
  // deepest value comes to the top: 1 2 3 becomes 2 3 1.
  int32_t x = slot_int(r.slot(2)), y = slot_int(r.slot(1)), z = r.top_int();
  set_slot_int(r.slot(2), y);
  set_slot_int(r.slot(1), z);
  r.set_top_int(x);
  RETURN_NEXT(r);
}

// From their steps (numbers/integer_steps.h).
STEP_HANDLER(op_add_int, Op::OP_ADD_INT)
STEP_HANDLER(op_sub_int, Op::OP_SUB_INT)
STEP_HANDLER(op_mul_int, Op::OP_MUL_INT)
STEP_HANDLER(op_div_int, Op::OP_DIV_INT)
STEP_HANDLER(op_mod_int, Op::OP_MOD_INT)
STEP_HANDLER(op_add_int_lit, Op::OP_ADD_INT_LIT)
STEP_HANDLER(op_sub_int_lit, Op::OP_SUB_INT_LIT)
STEP_HANDLER(op_mul_int_lit, Op::OP_MUL_INT_LIT)
STEP_HANDLER(op_div_int_lit, Op::OP_DIV_INT_LIT)
STEP_HANDLER(op_add_word_lit, Op::OP_ADD_WORD_LIT)
STEP_HANDLER(op_sub_word_lit, Op::OP_SUB_WORD_LIT)
STEP_HANDLER(op_mul_word_lit, Op::OP_MUL_WORD_LIT)
STEP_HANDLER(op_div_word_lit, Op::OP_DIV_WORD_LIT)
STEP_HANDLER(op_inc_int, Op::OP_INC_INT)
STEP_HANDLER(op_dec_int, Op::OP_DEC_INT)
STEP_HANDLER(op_twice_int, Op::OP_TWICE_INT)
STEP_HANDLER(op_and_int, Op::OP_AND_INT)
STEP_HANDLER(op_or_int, Op::OP_OR_INT)
STEP_HANDLER(op_xor_int, Op::OP_XOR_INT)
STEP_HANDLER(op_and_int_lit, Op::OP_AND_INT_LIT)
STEP_HANDLER(op_or_int_lit, Op::OP_OR_INT_LIT)
STEP_HANDLER(op_eq_int, Op::OP_EQ_INT)
STEP_HANDLER(op_ne_int, Op::OP_NE_INT)
STEP_HANDLER(op_gt_int, Op::OP_GT_INT)
STEP_HANDLER(op_ge_int, Op::OP_GE_INT)
STEP_HANDLER(op_lt_int, Op::OP_LT_INT)
STEP_HANDLER(op_le_int, Op::OP_LE_INT)
STEP_HANDLER(op_eq0_int, Op::OP_EQ0_INT)
STEP_HANDLER(op_ne0_int, Op::OP_NE0_INT)
STEP_HANDLER(op_gt0_int, Op::OP_GT0_INT)
STEP_HANDLER(op_ge0_int, Op::OP_GE0_INT)
STEP_HANDLER(op_lt0_int, Op::OP_LT0_INT)
STEP_HANDLER(op_le0_int, Op::OP_LE0_INT)
STEP_HANDLER(op_eq_int_lit, Op::OP_EQ_INT_LIT)
STEP_HANDLER(op_ne_int_lit, Op::OP_NE_INT_LIT)
STEP_HANDLER(op_gt_int_lit, Op::OP_GT_INT_LIT)
STEP_HANDLER(op_ge_int_lit, Op::OP_GE_INT_LIT)
STEP_HANDLER(op_lt_int_lit, Op::OP_LT_INT_LIT)
STEP_HANDLER(op_le_int_lit, Op::OP_LE_INT_LIT)

}  // namespace qel
