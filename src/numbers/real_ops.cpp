// Opcodes of real arithmetic: literals, the four operations, comparisons,
// conversions to and from integers and the rounding functions.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "numbers/real.h"

namespace qel {

namespace {

inline uint64_t top_real() { return slot_bits(slot()); }
inline void set_top_real(uint64_t v) { set_slot_bits(slot(), v); }
inline void set_top_truth(bool t) { set_slot_int(slot(), t ? -1 : 0); }

// A := f(A, B), B popped.
template <uint64_t (*F)(uint64_t, uint64_t)>
inline void binary_real() {
  uint64_t b = pop_bits();
  set_top_real(F(top_real(), b));
}
// top := f(top, literal).
template <uint64_t (*F)(uint64_t, uint64_t)>
inline void binary_real_literal() {
  uint64_t lit = fetch_quad();
  set_top_real(F(top_real(), lit));
}
template <bool (*F)(uint64_t, uint64_t)>
inline void compare_real() {
  uint64_t b = pop_bits();
  set_top_truth(F(top_real(), b));
}
template <bool (*F)(uint64_t, uint64_t)>
inline void compare_real_literal() {
  uint64_t lit = fetch_quad();
  set_top_truth(F(top_real(), lit));
}

bool real_ne(uint64_t a, uint64_t b) { return a != b; }

uint64_t real_mod(uint64_t a, uint64_t b) { return real_sub(a, real_mul(real_fix(real_div(a, b)), b)); }
uint64_t real_floor_div(uint64_t a, uint64_t b) { return real_floor(real_div(a, b)); }
uint64_t real_min(uint64_t a, uint64_t b) { return real_lt(b, a) ? b : a; }
uint64_t real_max(uint64_t a, uint64_t b) { return real_gt(b, a) ? b : a; }

// The exact reals 10^0 ... 10^19.
constexpr uint64_t kPowersOfTen[20] = {
    0x3FF0000000000000, 0x4024000000000000, 0x4059000000000000, 0x408F400000000000,
    0x40C3880000000000, 0x40F86A0000000000, 0x412E848000000000, 0x416312D000000000,
    0x4197D78400000000, 0x41CDCD6500000000, 0x4202A05F20000000, 0x42374876E8000000,
    0x426D1A94A2000000, 0x42A2309CE5400000, 0x42D6BCC41E900000, 0x430C6BF526340000,
    0x4341C37937E08000, 0x4376345785D8A000, 0x43ABC16D674EC800, 0x43E158E460913D00,
};

// x rounded to n decimal places; for negative n to a multiple of 10^-n.
uint64_t round_decimals(uint64_t x, int n) {
  if (n == 0) return real_round(x);
  int k = n < 0 ? -n : n;
  uint64_t p = kPowersOfTen[k > 19 ? 19 : k];
  if (n > 0) return real_div(real_round(real_mul(x, p)), p);
  return real_mul(real_round(real_div(x, p)), p);
}

}  // namespace

void op_push_real() { push_bits(fetch_quad()); }
void op_push_real_short() { push_bits(uint64_t(fetch_word()) << 48); }
void op_push_pi() { push_bits(kRealPi); }
void op_dup() {
  uint64_t top = top_real();
  push_bits(top);
}

void op_add_real() { binary_real<real_add>(); }
void op_sub_real() { binary_real<real_sub>(); }
void op_mul_real() { binary_real<real_mul>(); }
void op_div_real() { binary_real<real_div>(); }
void op_add_real_lit() { binary_real_literal<real_add>(); }
void op_sub_real_lit() { binary_real_literal<real_sub>(); }
void op_mul_real_lit() { binary_real_literal<real_mul>(); }
void op_div_real_lit() { binary_real_literal<real_div>(); }
void op_inc_real() { set_top_real(real_add(top_real(), kRealOne)); }
void op_dec_real() { set_top_real(real_add(top_real(), kRealMinusOne)); }
void op_mod_real() { binary_real<real_mod>(); }
void op_floordiv_real() { binary_real<real_floor_div>(); }
void op_min_real() { binary_real<real_min>(); }
void op_max_real() { binary_real<real_max>(); }

void op_neg_real() { set_top_real(real_neg(top_real())); }
void op_abs_real() { set_top_real(top_real() & ~kRealSign); }

void op_twice_real() {
  uint64_t x = top_real();
  int e = real_exponent(x);
  if (e == 0) return;
  if (e >= kRealMaxExponent) real_overflow();
  set_top_real(x + kRealHidden);
}

void op_half_real() {
  uint64_t x = top_real();
  int e = real_exponent(x);
  if (e == 0) return;
  set_top_real(e == 1 ? 0 : x - kRealHidden);
}

void op_floor_real() { set_top_real(real_floor(top_real())); }
void op_ceil_real() { set_top_real(real_ceil(top_real())); }
void op_fix_real() { set_top_real(real_fix(top_real())); }
void op_round_real() { set_top_real(real_round(top_real())); }
void op_frac_real() { set_top_real(real_frac(top_real())); }

void op_round_decimals() {
  int n = int16_t(pop_int());
  set_top_real(round_decimals(top_real(), n));
}

void op_sgn_real() {
  uint16_t top = real_top_word(top_real());
  set_slot_int(slot(), top == 0 ? 0 : (top & 0x8000) ? -1 : 1);
}

void op_real_to_int() { set_slot_int(slot(), real_to_int(top_real())); }
void op_real_to_int_round() { set_slot_int(slot(), real_to_int_rounded(top_real())); }
void op_int_to_real() { set_top_real(int_to_real(slot_int(slot()))); }

void op_eq_real() { compare_real<real_eq>(); }
void op_ne_real() { compare_real<real_ne>(); }
void op_gt_real() { compare_real<real_gt>(); }
void op_ge_real() { compare_real<real_ge>(); }
void op_lt_real() { compare_real<real_lt>(); }
void op_le_real() { compare_real<real_le>(); }
void op_eq_real_lit() { compare_real_literal<real_eq>(); }
void op_ne_real_lit() { compare_real_literal<real_ne>(); }
void op_gt_real_lit() { compare_real_literal<real_gt>(); }
void op_ge_real_lit() { compare_real_literal<real_ge>(); }
void op_lt_real_lit() { compare_real_literal<real_lt>(); }
void op_le_real_lit() { compare_real_literal<real_le>(); }

// The comparisons with zero look at the top word only.
void op_eq0_real() { set_top_truth(real_top_word(top_real()) == 0); }
void op_ne0_real() { set_top_truth(real_top_word(top_real()) != 0); }
void op_gt0_real() { set_top_truth(int16_t(real_top_word(top_real())) > 0); }
void op_le0_real() { set_top_truth(int16_t(real_top_word(top_real())) <= 0); }
void op_ge0_real() { set_top_truth(!real_is_negative(top_real())); }
void op_lt0_real() { set_top_truth(real_is_negative(top_real())); }

// Equal after both patterns are rounded to their top 48 bits.
void op_near_eq_real() {
  uint64_t b = pop_bits();
  uint64_t a = top_real();
  set_top_truth((a + 0x8000) >> 16 == (b + 0x8000) >> 16);
}

void op_math_trap() { raise(kErrMath2); }

}  // namespace qel
