// Opcodes on the integer form: arithmetic modulo 2^32, logical and bit
// operations, shifts and rotations on 32, 16 and 8 bits, comparisons and
// range checks.  Only bytes 0-3 of a slot are read or written.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "numbers/real.h"

namespace qel {

namespace {

inline int32_t top_int() { return slot_int(slot()); }
inline void set_top_int(int32_t v) { set_slot_int(slot(), v); }
inline uint32_t top_bits() { return uint32_t(top_int()); }
inline void set_top_bits(uint32_t v) { set_top_int(int32_t(v)); }
inline void set_top_truth(bool t) { set_top_int(t ? -1 : 0); }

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
inline void binary_int(F f) {
  int32_t b = pop_int();
  set_top_int(f(top_int(), b));
}

// Counts of the 16- and 8-bit forms: the low byte of B modulo 32.
inline unsigned narrow_count() { return unsigned(pop_int()) & 0xFF & 31; }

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
void op_add_int() { binary_int(wrap_add); }
void op_sub_int() { binary_int(wrap_sub); }
void op_mul_int() { binary_int(wrap_mul); }
void op_div_int() { binary_int(int_divide); }
void op_mod_int() { binary_int(int_remainder); }
void op_add_int_lit() { set_top_int(wrap_add(top_int(), int32_t(fetch_long()))); }
void op_sub_int_lit() { set_top_int(wrap_sub(top_int(), int32_t(fetch_long()))); }
void op_mul_int_lit() { set_top_int(wrap_mul(top_int(), int32_t(fetch_long()))); }
void op_div_int_lit() { set_top_int(int_divide(top_int(), int32_t(fetch_long()))); }
void op_add_word_lit() { set_top_int(wrap_add(top_int(), fetch_word())); }
void op_sub_word_lit() { set_top_int(wrap_sub(top_int(), fetch_word())); }
void op_mul_word_lit() { set_top_int(wrap_mul(top_int(), fetch_word())); }
void op_div_word_lit() { set_top_int(int_divide(top_int(), fetch_word())); }
void op_inc_int() { set_top_int(wrap_add(top_int(), 1)); }
void op_dec_int() { set_top_int(wrap_sub(top_int(), 1)); }
void op_twice_int() { set_top_int(wrap_add(top_int(), top_int())); }
void op_half_int() { set_top_int(top_int() / 2); }
void op_neg_int() { set_top_bits(0u - top_bits()); }
void op_abs_int() { set_top_bits(magnitude(top_int())); }
void op_sgn_int() { set_top_int((top_int() > 0) - (top_int() < 0)); }
void op_min_int() { binary_int([](int32_t a, int32_t b) { return b < a ? b : a; }); }
void op_max_int() { binary_int([](int32_t a, int32_t b) { return b > a ? b : a; }); }

// (X * Y) / Z on signed 16-bit operands; a zero Z or a quotient outside 16
// bits is the processor's divide fault.
void op_muldiv_word() {
  int32_t z = int16_t(pop_int());
  int32_t y = int16_t(pop_int());
  int32_t x = int16_t(top_int());
  if (z == 0) raise(kErrMath2);
  int32_t q = x * y / z;
  if (q < -32768 || q > 32767) raise(kErrMath2);
  set_top_int(q);
}

// Logical operations, bitwise.
void op_and_int() { binary_int([](int32_t a, int32_t b) { return a & b; }); }
void op_or_int() { binary_int([](int32_t a, int32_t b) { return a | b; }); }
void op_xor_int() { binary_int([](int32_t a, int32_t b) { return a ^ b; }); }
void op_eqv_int() { binary_int([](int32_t a, int32_t b) { return ~(a ^ b); }); }
void op_imp_int() { binary_int([](int32_t a, int32_t b) { return ~a | b; }); }
void op_not_int() { set_top_int(~top_int()); }
void op_and_int_lit() { set_top_int(top_int() & int32_t(fetch_long())); }
void op_or_int_lit() { set_top_int(top_int() | int32_t(fetch_long())); }

// Shifts and rotations.
void op_shl_int() {
  unsigned n = unsigned(pop_int()) & 31;
  set_top_bits(top_bits() << n);
}
void op_shr_int() {
  unsigned n = unsigned(pop_int()) & 31;
  set_top_bits(top_bits() >> n);
}
void op_shl_int_lit() { set_top_bits(top_bits() << (fetch_word() & 31)); }
void op_shr_int_lit() { set_top_bits(top_bits() >> (fetch_word() & 31)); }
void op_rol_int() {
  unsigned n = unsigned(pop_int()) & 31;
  set_top_bits(rotate_left(top_bits(), n, 32));
}
void op_ror_int() {
  unsigned n = unsigned(pop_int()) & 31;
  set_top_bits(rotate_left(top_bits(), 32 - n, 32));
}
void op_shl_word() {
  unsigned n = narrow_count();
  set_top_int(sign_extend16(shift_left(top_bits(), n, 16)));
}
void op_shr_word() {
  unsigned n = narrow_count();
  set_top_int(sign_extend16(shift_right(top_bits(), n, 16)));
}
void op_rol_word() {
  unsigned n = narrow_count();
  set_top_int(sign_extend16(rotate_left(top_bits(), n, 16)));
}
void op_ror_word() {
  unsigned n = narrow_count() % 16;
  set_top_int(sign_extend16(rotate_left(top_bits(), 16 - n, 16)));
}
void op_shl_byte() {
  unsigned n = narrow_count();
  set_top_bits(shift_left(top_bits(), n, 8));
}
void op_shr_byte() {
  unsigned n = narrow_count();
  set_top_bits(shift_right(top_bits(), n, 8));
}
void op_rol_byte() {
  unsigned n = narrow_count();
  set_top_bits(rotate_left(top_bits(), n, 8));
}
void op_ror_byte() {
  unsigned n = narrow_count() % 8;
  set_top_bits(rotate_left(top_bits(), 8 - n, 8));
}

// Single bits, numbered by B and 31.
void op_bit_set() { binary_int([](int32_t a, int32_t b) { return int32_t(uint32_t(a) | 1u << (b & 31)); }); }
void op_bit_clear() { binary_int([](int32_t a, int32_t b) { return int32_t(uint32_t(a) & ~(1u << (b & 31))); }); }
void op_bit_toggle() { binary_int([](int32_t a, int32_t b) { return int32_t(uint32_t(a) ^ 1u << (b & 31)); }); }
void op_bit_test() { binary_int([](int32_t a, int32_t b) { return (uint32_t(a) >> (b & 31)) & 1 ? -1 : 0; }); }
void op_odd_int() { set_top_truth(top_int() & 1); }
void op_even_int() { set_top_truth(!(top_int() & 1)); }

// Halves and widths.
void op_swap_words() { set_top_bits(top_bits() << 16 | top_bits() >> 16); }
void op_make_long() {
  binary_int([](int32_t a, int32_t b) { return int32_t(uint32_t(a) << 16 | (uint32_t(b) & 0xFFFF)); });
}
void op_sext_word() { set_top_int(sign_extend16(top_bits())); }
void op_zext_word() { set_top_bits(top_bits() & 0xFFFF); }
void op_zext_byte() { set_top_bits(top_bits() & 0xFF); }

// Comparisons, signed.
void op_eq_int() { binary_int([](int32_t a, int32_t b) { return a == b ? -1 : 0; }); }
void op_ne_int() { binary_int([](int32_t a, int32_t b) { return a != b ? -1 : 0; }); }
void op_gt_int() { binary_int([](int32_t a, int32_t b) { return a > b ? -1 : 0; }); }
void op_ge_int() { binary_int([](int32_t a, int32_t b) { return a >= b ? -1 : 0; }); }
void op_lt_int() { binary_int([](int32_t a, int32_t b) { return a < b ? -1 : 0; }); }
void op_le_int() { binary_int([](int32_t a, int32_t b) { return a <= b ? -1 : 0; }); }
void op_eq0_int() { set_top_truth(top_int() == 0); }
void op_ne0_int() { set_top_truth(top_int() != 0); }
void op_gt0_int() { set_top_truth(top_int() > 0); }
void op_ge0_int() { set_top_truth(top_int() >= 0); }
void op_lt0_int() { set_top_truth(top_int() < 0); }
void op_le0_int() { set_top_truth(top_int() <= 0); }
void op_eq_int_lit() { set_top_truth(top_int() == int32_t(fetch_long())); }
void op_ne_int_lit() { set_top_truth(top_int() != int32_t(fetch_long())); }
void op_gt_int_lit() { set_top_truth(top_int() > int32_t(fetch_long())); }
void op_ge_int_lit() { set_top_truth(top_int() >= int32_t(fetch_long())); }
void op_lt_int_lit() { set_top_truth(top_int() < int32_t(fetch_long())); }
void op_le_int_lit() { set_top_truth(top_int() <= int32_t(fetch_long())); }

// Range checks: the checked value stays on the stack.
void op_check_range() {
  int32_t high = pop_int();
  int32_t low = pop_int();
  int32_t v = top_int();
  if (v < low || v > high) check_failed();
}
void op_check_int16() {
  if (top_int() < -32768 || top_int() > 32767) check_failed();
}
void op_check_word() {
  if (top_int() < 0 || top_int() > 65535) check_failed();
}
void op_check_byte() {
  if (top_int() < 0 || top_int() > 255) check_failed();
}

// Stack operations on the integer bytes only.
void op_dup_int() {
  int32_t v = top_int();
  push_slot();
  set_top_int(v);
}
void op_rot3_int() {
  int32_t x = slot_int(slot(2)), y = slot_int(slot(1)), z = top_int();
  set_slot_int(slot(2), y);
  set_slot_int(slot(1), z);
  set_top_int(x);
}

}  // namespace qel
