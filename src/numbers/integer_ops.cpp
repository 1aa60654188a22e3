// Opcodes on the integer form: arithmetic modulo 2^32, logical and bit
// operations, shifts and rotations on 32, 16 and 8 bits, comparisons and
// range checks.  Only bytes 0-3 of a slot are read or written.  All of
// them are hot handlers.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "numbers/real.h"

namespace qel {

namespace {

inline uint32_t top_bits(const HotRegs& r) { return uint32_t(r.top_int()); }
inline void set_top_bits(const HotRegs& r, uint32_t v) { r.set_top_int(int32_t(v)); }
inline void set_top_truth(const HotRegs& r, bool t) { r.set_top_int(t ? -1 : 0); }

inline uint32_t magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// Quotient truncated towards zero; -2^31 / -1 wraps to -2^31.
int32_t int_divide(int32_t a, int32_t b) {
  if (b == 0) raise(kErrDivideByZero);
  uint32_t q = magnitude(a) / magnitude(b);
  return int32_t((a < 0) != (b < 0) ? 0u - q : q);
}
// Remainder with the sign of the dividend.
int32_t int_remainder(int32_t a, int32_t b) {
  if (b == 0) raise(kErrDivideByZero);
  uint32_t r = magnitude(a) % magnitude(b);
  return int32_t(a < 0 ? 0u - r : r);
}

inline int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t wrap_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// A := f(A, B), B popped.
template <typename F>
inline void binary_int(HotRegs& r, F f) {
  int32_t b = r.pop_int();
  r.set_top_int(f(r.top_int(), b));
}

// Counts of the 16- and 8-bit forms: the low byte of B modulo 32.
inline unsigned narrow_count(HotRegs& r) { return unsigned(r.pop_int()) & 0xFF & 31; }

inline int32_t sign_extend16(uint32_t v) { return int16_t(uint16_t(v)); }
inline uint32_t rotate_left(uint32_t v, unsigned n, unsigned width) {
  uint32_t mask = width == 32 ? ~0u : (1u << width) - 1;
  n %= width;
  v &= mask;
  return n == 0 ? v : ((v << n) | (v >> (width - n))) & mask;
}
inline uint32_t shift_left(uint32_t v, unsigned n, unsigned width) {
  return n >= width ? 0 : (v << n) & ((1u << width) - 1);
}
inline uint32_t shift_right(uint32_t v, unsigned n, unsigned width) {
  return n >= width ? 0 : (v & ((1u << width) - 1)) >> n;
}

[[noreturn]] void check_failed() { raise(kErrBound); }

}  // namespace

// Arithmetic.
HotRegs op_add_int(HotRegs r) { binary_int(r, wrap_add); RETURN_NEXT(r); }
HotRegs op_sub_int(HotRegs r) { binary_int(r, wrap_sub); RETURN_NEXT(r); }
HotRegs op_mul_int(HotRegs r) { binary_int(r, wrap_mul); RETURN_NEXT(r); }
HotRegs op_div_int(HotRegs r) { binary_int(r, int_divide); RETURN_NEXT(r); }
HotRegs op_mod_int(HotRegs r) { binary_int(r, int_remainder); RETURN_NEXT(r); }
HotRegs op_add_int_lit(HotRegs r) { r.set_top_int(wrap_add(r.top_int(), int32_t(r.fetch_long()))); RETURN_NEXT(r); }
HotRegs op_sub_int_lit(HotRegs r) { r.set_top_int(wrap_sub(r.top_int(), int32_t(r.fetch_long()))); RETURN_NEXT(r); }
HotRegs op_mul_int_lit(HotRegs r) { r.set_top_int(wrap_mul(r.top_int(), int32_t(r.fetch_long()))); RETURN_NEXT(r); }
HotRegs op_div_int_lit(HotRegs r) { r.set_top_int(int_divide(r.top_int(), int32_t(r.fetch_long()))); RETURN_NEXT(r); }
HotRegs op_add_word_lit(HotRegs r) { r.set_top_int(wrap_add(r.top_int(), r.fetch_word())); RETURN_NEXT(r); }
HotRegs op_sub_word_lit(HotRegs r) { r.set_top_int(wrap_sub(r.top_int(), r.fetch_word())); RETURN_NEXT(r); }
HotRegs op_mul_word_lit(HotRegs r) { r.set_top_int(wrap_mul(r.top_int(), r.fetch_word())); RETURN_NEXT(r); }
HotRegs op_div_word_lit(HotRegs r) { r.set_top_int(int_divide(r.top_int(), r.fetch_word())); RETURN_NEXT(r); }
HotRegs op_inc_int(HotRegs r) { r.set_top_int(wrap_add(r.top_int(), 1)); RETURN_NEXT(r); }
HotRegs op_dec_int(HotRegs r) { r.set_top_int(wrap_sub(r.top_int(), 1)); RETURN_NEXT(r); }
HotRegs op_twice_int(HotRegs r) { r.set_top_int(wrap_add(r.top_int(), r.top_int())); RETURN_NEXT(r); }
HotRegs op_half_int(HotRegs r) { r.set_top_int(r.top_int() / 2); RETURN_NEXT(r); }
HotRegs op_neg_int(HotRegs r) { set_top_bits(r, 0u - top_bits(r)); RETURN_NEXT(r); }
HotRegs op_abs_int(HotRegs r) { set_top_bits(r, magnitude(r.top_int())); RETURN_NEXT(r); }
HotRegs op_sgn_int(HotRegs r) { r.set_top_int((r.top_int() > 0) - (r.top_int() < 0)); RETURN_NEXT(r); }
HotRegs op_min_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return b < a ? b : a; }); RETURN_NEXT(r); }
HotRegs op_max_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return b > a ? b : a; }); RETURN_NEXT(r); }

// (X * Y) / Z on signed 16-bit operands; a zero Z or a quotient outside 16
// bits is the processor's divide fault.
HotRegs op_muldiv_word(HotRegs r) {
  int32_t z = int16_t(r.pop_int());
  int32_t y = int16_t(r.pop_int());
  int32_t x = int16_t(r.top_int());
  if (z == 0) raise(kErrMath2);
  int32_t q = x * y / z;
  if (q < -32768 || q > 32767) raise(kErrMath2);
  r.set_top_int(q);
  RETURN_NEXT(r);
}

// Logical operations, bitwise.
HotRegs op_and_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return a & b; }); RETURN_NEXT(r); }
HotRegs op_or_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return a | b; }); RETURN_NEXT(r); }
HotRegs op_xor_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return a ^ b; }); RETURN_NEXT(r); }
HotRegs op_eqv_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return ~(a ^ b); }); RETURN_NEXT(r); }
HotRegs op_imp_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return ~a | b; }); RETURN_NEXT(r); }
HotRegs op_not_int(HotRegs r) { r.set_top_int(~r.top_int()); RETURN_NEXT(r); }
HotRegs op_and_int_lit(HotRegs r) { r.set_top_int(r.top_int() & int32_t(r.fetch_long())); RETURN_NEXT(r); }
HotRegs op_or_int_lit(HotRegs r) { r.set_top_int(r.top_int() | int32_t(r.fetch_long())); RETURN_NEXT(r); }

// Shifts and rotations.
HotRegs op_shl_int(HotRegs r) {
  unsigned n = unsigned(r.pop_int()) & 31;
  set_top_bits(r, top_bits(r) << n);
  RETURN_NEXT(r);
}
HotRegs op_shr_int(HotRegs r) {
  unsigned n = unsigned(r.pop_int()) & 31;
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
  set_top_bits(r, rotate_left(top_bits(r), 32 - n, 32));
  RETURN_NEXT(r);
}
HotRegs op_shl_word(HotRegs r) {
  unsigned n = narrow_count(r);
  r.set_top_int(sign_extend16(shift_left(top_bits(r), n, 16)));
  RETURN_NEXT(r);
}
HotRegs op_shr_word(HotRegs r) {
  unsigned n = narrow_count(r);
  r.set_top_int(sign_extend16(shift_right(top_bits(r), n, 16)));
  RETURN_NEXT(r);
}
HotRegs op_rol_word(HotRegs r) {
  unsigned n = narrow_count(r);
  r.set_top_int(sign_extend16(rotate_left(top_bits(r), n, 16)));
  RETURN_NEXT(r);
}
HotRegs op_ror_word(HotRegs r) {
  unsigned n = narrow_count(r) % 16;
  r.set_top_int(sign_extend16(rotate_left(top_bits(r), 16 - n, 16)));
  RETURN_NEXT(r);
}
HotRegs op_shl_byte(HotRegs r) {
  unsigned n = narrow_count(r);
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
HotRegs op_bit_clear(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return int32_t(uint32_t(a) & ~(1u << (b & 31))); }); RETURN_NEXT(r); }
HotRegs op_bit_toggle(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return int32_t(uint32_t(a) ^ 1u << (b & 31)); }); RETURN_NEXT(r); }
HotRegs op_bit_test(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return (uint32_t(a) >> (b & 31)) & 1 ? -1 : 0; }); RETURN_NEXT(r); }
HotRegs op_odd_int(HotRegs r) { set_top_truth(r, r.top_int() & 1); RETURN_NEXT(r); }
HotRegs op_even_int(HotRegs r) { set_top_truth(r, !(r.top_int() & 1)); RETURN_NEXT(r); }

// Halves and widths.
HotRegs op_swap_words(HotRegs r) { set_top_bits(r, top_bits(r) << 16 | top_bits(r) >> 16); RETURN_NEXT(r); }
HotRegs op_make_long(HotRegs r) {
  binary_int(r, [](int32_t a, int32_t b) { return int32_t(uint32_t(a) << 16 | (uint32_t(b) & 0xFFFF)); });
  RETURN_NEXT(r);
}
HotRegs op_sext_word(HotRegs r) { r.set_top_int(sign_extend16(top_bits(r))); RETURN_NEXT(r); }
HotRegs op_zext_word(HotRegs r) { set_top_bits(r, top_bits(r) & 0xFFFF); RETURN_NEXT(r); }
HotRegs op_zext_byte(HotRegs r) { set_top_bits(r, top_bits(r) & 0xFF); RETURN_NEXT(r); }

// Comparisons, signed.
HotRegs op_eq_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return a == b ? -1 : 0; }); RETURN_NEXT(r); }
HotRegs op_ne_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return a != b ? -1 : 0; }); RETURN_NEXT(r); }
HotRegs op_gt_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return a > b ? -1 : 0; }); RETURN_NEXT(r); }
HotRegs op_ge_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return a >= b ? -1 : 0; }); RETURN_NEXT(r); }
HotRegs op_lt_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return a < b ? -1 : 0; }); RETURN_NEXT(r); }
HotRegs op_le_int(HotRegs r) { binary_int(r, [](int32_t a, int32_t b) { return a <= b ? -1 : 0; }); RETURN_NEXT(r); }
HotRegs op_eq0_int(HotRegs r) { set_top_truth(r, r.top_int() == 0); RETURN_NEXT(r); }
HotRegs op_ne0_int(HotRegs r) { set_top_truth(r, r.top_int() != 0); RETURN_NEXT(r); }
HotRegs op_gt0_int(HotRegs r) { set_top_truth(r, r.top_int() > 0); RETURN_NEXT(r); }
HotRegs op_ge0_int(HotRegs r) { set_top_truth(r, r.top_int() >= 0); RETURN_NEXT(r); }
HotRegs op_lt0_int(HotRegs r) { set_top_truth(r, r.top_int() < 0); RETURN_NEXT(r); }
HotRegs op_le0_int(HotRegs r) { set_top_truth(r, r.top_int() <= 0); RETURN_NEXT(r); }
HotRegs op_eq_int_lit(HotRegs r) { set_top_truth(r, r.top_int() == int32_t(r.fetch_long())); RETURN_NEXT(r); }
HotRegs op_ne_int_lit(HotRegs r) { set_top_truth(r, r.top_int() != int32_t(r.fetch_long())); RETURN_NEXT(r); }
HotRegs op_gt_int_lit(HotRegs r) { set_top_truth(r, r.top_int() > int32_t(r.fetch_long())); RETURN_NEXT(r); }
HotRegs op_ge_int_lit(HotRegs r) { set_top_truth(r, r.top_int() >= int32_t(r.fetch_long())); RETURN_NEXT(r); }
HotRegs op_lt_int_lit(HotRegs r) { set_top_truth(r, r.top_int() < int32_t(r.fetch_long())); RETURN_NEXT(r); }
HotRegs op_le_int_lit(HotRegs r) { set_top_truth(r, r.top_int() <= int32_t(r.fetch_long())); RETURN_NEXT(r); }

// Range checks: the checked value stays on the stack.
HotRegs op_check_range(HotRegs r) {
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
  int32_t v = r.top_int();
  r.push_slot();
  r.set_top_int(v);
  RETURN_NEXT(r);
}
HotRegs op_rot3_int(HotRegs r) {
  int32_t x = slot_int(r.slot(2)), y = slot_int(r.slot(1)), z = r.top_int();
  set_slot_int(r.slot(2), y);
  set_slot_int(r.slot(1), z);
  r.set_top_int(x);
  RETURN_NEXT(r);
}

}  // namespace qel
