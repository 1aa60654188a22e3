// Real conversions and rounding functions on bit patterns.
#include "numbers/real.h"

#include "machine/errors.h"

namespace qel {

void real_overflow() { raise(kErrOverflow); }
void real_divide_by_zero() { raise(kErrDivideByZero); }

uint32_t RealToSingle(uint64_t x) {
  if (real_is_zero(x)) return 0;
  int e = real_exponent(x) - 1023 + 127;
  uint32_t fraction = uint32_t((x & kRealFraction) >> 29);
  if ((x >> 28) & 1) {  // half rounds up in magnitude
    if (++fraction >> 23) {
      fraction = 0;
      e++;
    }
  }
  if (e < 0) return 0;
  if (e > 254) raise(kErrSingleOverflow);
  return uint32_t(x >> 63) << 31 | uint32_t(e) << 23 | fraction;
}

namespace {

// The magnitude of x as an integer, with `round_bit` set to the first bit
// below the units position; error 2 for 2^31 and more.
uint32_t integer_magnitude(uint64_t x, uint32_t* round_bit) {
  int unbiased = real_exponent(x) - 1023;
  if (unbiased > 30) real_overflow();
  int shift = 52 - unbiased;
  uint64_t m = real_significand(x);
  *round_bit = uint32_t(m >> (shift - 1)) & 1;
  return uint32_t(m >> shift);
}

int32_t apply_sign(uint64_t x, uint32_t magnitude) {
  return int32_t(real_is_negative(x) ? 0u - magnitude : magnitude);
}

// Number of fraction bits in the significand of x, for 1 <= |x| < 2^52.
int fraction_bits(uint64_t x) { return 1075 - real_exponent(x); }

}  // namespace

int32_t real_to_int(uint64_t x) {
  if (real_exponent(x) < 1023) return 0;
  uint32_t round_bit;
  return apply_sign(x, integer_magnitude(x, &round_bit));
}

int32_t real_to_int_rounded(uint64_t x) {
  int e = real_exponent(x);
  if (e < 1023) return e == 1022 ? apply_sign(x, 1) : 0;
  uint32_t round_bit;
  uint32_t magnitude = integer_magnitude(x, &round_bit) + round_bit;
  if (magnitude >> 31) real_overflow();
  return apply_sign(x, magnitude);
}

uint64_t int_to_real(int32_t v) {
  if (v == 0) return 0;
  uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
  int zeros = __builtin_clz(magnitude);
  uint64_t m = uint64_t(magnitude) << (52 - 31 + zeros);
  return (v < 0 ? kRealSign : 0) | uint64_t(1054 - zeros) << 52 | (m & kRealFraction);
}

uint64_t real_floor(uint64_t x) {
  int e = real_exponent(x);
  if (e >= 1075) return x;
  if (e < 1023) return real_is_negative(x) ? kRealMinusOne : 0;
  uint64_t mask = (1ull << fraction_bits(x)) - 1;
  uint64_t whole = x & ~mask;
  // A negative value with a fraction goes one unit further down; a carry
  // out of the fraction field renormalises by running into the exponent.
  if (real_is_negative(x) && (x & mask)) whole += mask + 1;
  return whole;
}

uint64_t real_ceil(uint64_t x) { return real_neg(real_floor(real_neg(x))); }

uint64_t real_fix(uint64_t x) { return real_is_negative(x) ? real_ceil(x) : real_floor(x); }

uint64_t real_round(uint64_t x) {
  if (real_is_negative(x)) return real_ceil(real_add(x, kRealMinusHalf));
  return real_floor(real_add(x, kRealHalf));
}

uint64_t real_frac(uint64_t x) {
  int e = real_exponent(x);
  if (e < 1023) return x;
  if (e >= 1075) return 0;
  uint64_t rest = real_significand(x) & ((1ull << fraction_bits(x)) - 1);
  if (rest == 0) return 0;
  int norm = detail::leading_zeros64(rest) - 11;
  return (x & kRealSign) | uint64_t(e - norm) << 52 | ((rest << norm) & kRealFraction);
}

}  // namespace qel
