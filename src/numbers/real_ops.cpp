// Opcodes of real arithmetic: literals, the four operations, comparisons,
// conversions to and from integers and the rounding functions.  All of
// them are hot handlers.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "numbers/real.h"
#include "numbers/real_steps.h"

namespace qel {

namespace {

inline uint64_t top_real(const HotRegs& r) { return slot_bits(r.slot()); }
inline void set_top_real(const HotRegs& r, uint64_t v) { set_slot_bits(r.slot(), v); }
// The truth value is an integer, -1 or 0, and replaces the real in the same slot.
inline void set_top_truth(const HotRegs& r, bool t) { r.set_top_int(t ? -1 : 0); }

// A := f(A, B), B popped.
template <uint64_t (*F)(uint64_t, uint64_t)>
inline void binary_real(HotRegs& r) {
  // B lies on top and must be popped before top_real can see A, whose slot then takes the result.
  // The registers come by reference so that the handler passes the popped state on.
  uint64_t b = r.pop_bits();
  set_top_real(r, F(top_real(r), b));
}
template <bool (*F)(uint64_t, uint64_t)>
inline void compare_real(HotRegs& r) {
  uint64_t b = r.pop_bits();
  set_top_truth(r, F(top_real(r), b));
}
template <bool (*F)(uint64_t, uint64_t)>
inline void compare_real_literal(HotRegs& r) {
  // The literal plays the part of B and comes with the instruction, so nothing is popped and the
  // slot of A takes the truth value.
  uint64_t lit = r.fetch_quad();
  set_top_truth(r, F(top_real(r), lit));
}


bool real_ne(uint64_t a, uint64_t b) { return a != b; }

// The quotient is cut towards zero, so the result follows the sign of the dividend: -7 and 2 give
// -3.5, then -3, and -7 + 6 = -1. A zero divisor raises error 1 inside real_div.
uint64_t real_mod(uint64_t a, uint64_t b) { return real_sub(a, real_mul(real_fix(real_div(a, b)), b)); }
// Rounds the quotient down, not towards zero as real_mod does: -7 and 2 give -4.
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
  // The table ends at 10^19, so larger counts of places act as 19.
  uint64_t p = kPowersOfTen[k > 19 ? 19 : k];
  // Negative n divides first and multiplies afterwards, because 10^-k has no exact real: 1250 with
  // n = -2 becomes 12.5, then 13, then 1300. 2.25 with n = 1 becomes 22.5, then 23, then 2.3.
  // Scaling a very large value up can raise error 2.
  if (n > 0) return real_div(real_round(real_mul(x, p)), p);
  return real_mul(real_round(real_div(x, p)), p);
}

}  // namespace

// The word is the top 16 bits of the pattern and the other 48 are zeros, which is enough for
// simple values: 3FF0h is 1 and 4024h is 10.
HotRegs op_push_real_short(HotRegs r) { r.push_bits(uint64_t(r.fetch_word()) << 48); RETURN_NEXT(r); }
HotRegs op_push_pi(HotRegs r) { r.push_bits(kRealPi); RETURN_NEXT(r); }
HotRegs op_dup(HotRegs r) {
  uint64_t top = top_real(r);
  r.push_bits(top);
  RETURN_NEXT(r);
}

// The literal, the four operations, increment and decrement, from their
// steps (numbers/real_steps.h): they note their errors rather than raise
// them, so that their common path makes no call (which would cost every
// one saved host registers), and a noted error is raised out of line.
STEP_HANDLER(op_push_real, Op::OP_PUSH_REAL)
STEP_HANDLER(op_add_real, Op::OP_ADD_REAL)
STEP_HANDLER(op_sub_real, Op::OP_SUB_REAL)
STEP_HANDLER(op_mul_real, Op::OP_MUL_REAL)
STEP_HANDLER(op_div_real, Op::OP_DIV_REAL)
STEP_HANDLER(op_add_real_lit, Op::OP_ADD_REAL_LIT)
STEP_HANDLER(op_sub_real_lit, Op::OP_SUB_REAL_LIT)
STEP_HANDLER(op_mul_real_lit, Op::OP_MUL_REAL_LIT)
STEP_HANDLER(op_div_real_lit, Op::OP_DIV_REAL_LIT)
STEP_HANDLER(op_inc_real, Op::OP_INC_REAL)
STEP_HANDLER(op_dec_real, Op::OP_DEC_REAL)
HotRegs op_mod_real(HotRegs r) { binary_real<real_mod>(r); RETURN_NEXT(r); }
HotRegs op_floordiv_real(HotRegs r) { binary_real<real_floor_div>(r); RETURN_NEXT(r); }
HotRegs op_min_real(HotRegs r) { binary_real<real_min>(r); RETURN_NEXT(r); }
HotRegs op_max_real(HotRegs r) { binary_real<real_max>(r); RETURN_NEXT(r); }

HotRegs op_neg_real(HotRegs r) { set_top_real(r, real_neg(top_real(r))); RETURN_NEXT(r); }
// Clears the sign bit whatever the rest holds, whereas real_neg leaves a zero untouched.
HotRegs op_abs_real(HotRegs r) { set_top_real(r, top_real(r) & ~kRealSign); RETURN_NEXT(r); }

HotRegs op_twice_real(HotRegs r) {
  uint64_t x = top_real(r);
  int e = real_exponent(x);
  if (e == 0) RETURN_NEXT(r);
  // One more step would give the exponent field 7FFh, which is outside the real range.
  if (e >= kRealMaxExponent) real_overflow();
  // Adds one to the exponent field; sign and fraction stay, so doubling is exact. 1.5 is 3FF8h in
  // its top word and becomes 4008h, which is 3.
  set_top_real(r, x + kRealHidden);
  RETURN_NEXT(r);
}

HotRegs op_half_real(HotRegs r) {
  uint64_t x = top_real(r);
  int e = real_exponent(x);
  if (e == 0) RETURN_NEXT(r);
  // From exponent field 1 the subtraction would leave field 0 with sign and fraction bits still
  // set. Such a pattern counts as zero, but the whole-pattern comparisons would tell it from +0,
  // so a plain 0 is stored.
  set_top_real(r, e == 1 ? 0 : x - kRealHidden);
  RETURN_NEXT(r);
}

HotRegs op_floor_real(HotRegs r) { set_top_real(r, real_floor(top_real(r))); RETURN_NEXT(r); }
HotRegs op_ceil_real(HotRegs r) { set_top_real(r, real_ceil(top_real(r))); RETURN_NEXT(r); }
HotRegs op_fix_real(HotRegs r) { set_top_real(r, real_fix(top_real(r))); RETURN_NEXT(r); }
HotRegs op_round_real(HotRegs r) { set_top_real(r, real_round(top_real(r))); RETURN_NEXT(r); }
HotRegs op_frac_real(HotRegs r) { set_top_real(r, real_frac(top_real(r))); RETURN_NEXT(r); }

HotRegs op_round_decimals(HotRegs r) {
  // Only the low 16 bits of the count are used, as a signed number: 65537 acts as 1.
  int n = int16_t(r.pop_int());
  set_top_real(r, round_decimals(top_real(r), n));
  RETURN_NEXT(r);
}

HotRegs op_sgn_real(HotRegs r) {
  uint16_t top = real_top_word(top_real(r));
  // Zero means a clear top word here, not a zero exponent field as in real_is_zero: a top word of
  // 8000h gives -1.
  set_slot_int(r.slot(), top == 0 ? 0 : (top & 0x8000) ? -1 : 1);
  RETURN_NEXT(r);
}

// Cuts towards zero where the next handler rounds halves away from it: -2.5 gives -2 here and -3
// there. Both raise error 2 from a magnitude of 2^31 up, -2^31 included.
HotRegs op_real_to_int(HotRegs r) { set_slot_int(r.slot(), real_to_int(top_real(r))); RETURN_NEXT(r); }
HotRegs op_real_to_int_round(HotRegs r) { set_slot_int(r.slot(), real_to_int_rounded(top_real(r))); RETURN_NEXT(r); }
STEP_HANDLER(op_int_to_real, Op::OP_INT_TO_REAL)

HotRegs op_eq_real(HotRegs r) { compare_real<real_eq>(r); RETURN_NEXT(r); }
// Equality compares whole patterns, so two zeros with different sign or fraction bits are not
// equal.
HotRegs op_ne_real(HotRegs r) { compare_real<real_ne>(r); RETURN_NEXT(r); }
HotRegs op_gt_real(HotRegs r) { compare_real<real_gt>(r); RETURN_NEXT(r); }
HotRegs op_ge_real(HotRegs r) { compare_real<real_ge>(r); RETURN_NEXT(r); }
HotRegs op_lt_real(HotRegs r) { compare_real<real_lt>(r); RETURN_NEXT(r); }
HotRegs op_le_real(HotRegs r) { compare_real<real_le>(r); RETURN_NEXT(r); }
HotRegs op_eq_real_lit(HotRegs r) { compare_real_literal<real_eq>(r); RETURN_NEXT(r); }
HotRegs op_ne_real_lit(HotRegs r) { compare_real_literal<real_ne>(r); RETURN_NEXT(r); }
// The value on the stack is the left operand: this tests top > literal.
HotRegs op_gt_real_lit(HotRegs r) { compare_real_literal<real_gt>(r); RETURN_NEXT(r); }
HotRegs op_ge_real_lit(HotRegs r) { compare_real_literal<real_ge>(r); RETURN_NEXT(r); }
HotRegs op_lt_real_lit(HotRegs r) { compare_real_literal<real_lt>(r); RETURN_NEXT(r); }
HotRegs op_le_real_lit(HotRegs r) { compare_real_literal<real_le>(r); RETURN_NEXT(r); }

// The comparisons with zero look at the top word only.
HotRegs op_eq0_real(HotRegs r) { set_top_truth(r, real_top_word(top_real(r)) == 0); RETURN_NEXT(r); }
HotRegs op_ne0_real(HotRegs r) { set_top_truth(r, real_top_word(top_real(r)) != 0); RETURN_NEXT(r); }
// Read as a signed 16-bit number, the top word has the sign of the real: 3FF0h is positive, BFF0h
// negative. op_gt0_real and op_le0_real are exact opposites, as are the two sign tests that follow
// them.
HotRegs op_gt0_real(HotRegs r) { set_top_truth(r, int16_t(real_top_word(top_real(r))) > 0); RETURN_NEXT(r); }
HotRegs op_le0_real(HotRegs r) { set_top_truth(r, int16_t(real_top_word(top_real(r))) <= 0); RETURN_NEXT(r); }
HotRegs op_ge0_real(HotRegs r) { set_top_truth(r, !real_is_negative(top_real(r))); RETURN_NEXT(r); }
HotRegs op_lt0_real(HotRegs r) { set_top_truth(r, real_is_negative(top_real(r))); RETURN_NEXT(r); }

// Equal after both patterns are rounded to their top 48 bits.
HotRegs op_near_eq_real(HotRegs r) {
  uint64_t b = r.pop_bits();
  uint64_t a = top_real(r);
  // Adding 8000h rounds at bit 16 before the low word is dropped. Closeness alone does not decide:
  // low words 7FFFh and 8000h under the same upper bits round to different values and compare
  // unequal.
  set_top_truth(r, (a + 0x8000) >> 16 == (b + 0x8000) >> 16);
  RETURN_NEXT(r);
}

void op_math_trap() { raise(kErrMath2); }

}  // namespace qel
