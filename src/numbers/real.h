// Real numbers: binary64 bit patterns computed in integer arithmetic.
//
// The results are not IEEE round-to-nearest ones, on purpose: addition and
// multiplication truncate (no guard bits), division rounds away from zero
// whenever the quotient is inexact.  There are no infinities, NaNs or
// subnormals: an exponent field of 0 is a zero, a magnitude of 2^1024 or
// more is "Overflow".  The only zero the operations make is +0.
//
// Every routine here works on the 64-bit pattern of a value-stack slot and
// raises its own errors; other subsystems call them for real arithmetic on
// variables, array elements and matrices.
#pragma once

#include <cstdint>
#include <utility>

#include "machine/errors.h"  // the error codes the arithmetic raises

namespace qel {

constexpr uint64_t kRealSign = 1ull << 63;
constexpr uint64_t kRealFraction = (1ull << 52) - 1;
constexpr uint64_t kRealHidden = 1ull << 52;
constexpr int kRealMaxExponent = 0x7FE;

constexpr uint64_t kRealOne = 0x3FF0000000000000;
constexpr uint64_t kRealMinusOne = 0xBFF0000000000000;
constexpr uint64_t kRealHalf = 0x3FE0000000000000;
constexpr uint64_t kRealMinusHalf = 0xBFE0000000000000;
constexpr uint64_t kRealTen = 0x4024000000000000;
constexpr uint64_t kRealPi = 0x400921FB54442D18;

// Error 2, out of line so the arithmetic stays small.
[[noreturn]] void real_overflow();
// Error 1.
[[noreturn]] void real_divide_by_zero();

// Where the four operations report an error.  RealErrorsRaise raises it,
// as the plain real_add ... real_div do; RealErrorsNote notes it, for a
// hot handler, which must not call out, to raise afterwards out of line.
struct RealErrorsRaise {
  [[noreturn]] void overflow() { real_overflow(); }
  [[noreturn]] void divide_by_zero() { real_divide_by_zero(); }
};
struct RealErrorsNote {
  int code = 0;  // the error noted, if any
  void overflow() { code = kErrOverflow; }
  void divide_by_zero() { code = kErrDivideByZero; }
};

inline int real_exponent(uint64_t x) { return int(x >> 52) & 0x7FF; }
inline uint64_t real_significand(uint64_t x) { return (x & kRealFraction) | kRealHidden; }
// A zero: exponent field 0, whatever the other bits hold.
inline bool real_is_zero(uint64_t x) { return real_exponent(x) == 0; }
inline bool real_is_negative(uint64_t x) { return x >> 63; }
inline uint16_t real_top_word(uint64_t x) { return uint16_t(x >> 48); }

namespace detail {
inline int leading_zeros64(uint64_t x) { return __builtin_clzll(x); }

// The quotient and remainder of (hi:lo) / d, for hi < d.
inline uint64_t divide128(uint64_t hi, uint64_t lo, uint64_t d, uint64_t* rem) {
#if defined(__x86_64__)
  uint64_t q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
  *rem = r;
  return q;
#else
  unsigned __int128 n = (unsigned __int128)hi << 64 | lo;
  *rem = uint64_t(n % d);
  return uint64_t(n / d);
#endif
}
}  // namespace detail

// a + b.  The operand with the smaller exponent is cut to the other's grid
// (bits shifted out are lost), the exact sum of that is truncated to 53
// bits.  Cancellation below the smallest normal gives +0; carrying past
// the largest real raises error 2.
template <class Errors>
inline uint64_t real_add_with(uint64_t a, uint64_t b, Errors&& errors) {
  // The zero test of addition looks at the top word only.
  if ((b & 0x7FFF000000000000) == 0) return a;
  if ((a & 0x7FFF000000000000) == 0) return b;
  // Equal exponents: B counts as the larger.
  int e_small = real_exponent(a), e = real_exponent(b);
  uint64_t small = a, large = b;
  if (e_small > e) {
    small = b, large = a;
    std::swap(e_small, e);
  }
  int shift = e - e_small;
  if (shift > 52) return large;
  uint64_t m_small = real_significand(small) >> shift;
  if (((a ^ b) & kRealSign) == 0) {
    // Without a carry past the leading one the sum is the larger pattern
    // plus the smaller significand; with one, the sum needs 54 bits: one
    // shift right.
    uint64_t fraction = (large & kRealFraction) + m_small;
    bool carry = fraction >= kRealHidden;
    if (e + carry > kRealMaxExponent) [[unlikely]]
      return errors.overflow(), 0;
    if (!carry) return large + m_small;
    // (the leading one of the sum carries the exponent field up by one)
    return (large & kRealSign) | ((uint64_t(e) << 52) + ((fraction + kRealHidden) >> 1));
  }
  uint64_t m_large = real_significand(large);
  uint64_t sign = large & kRealSign;
  uint64_t diff = m_large - m_small;
  if (m_large < m_small) {
    diff = m_small - m_large;
    sign = small & kRealSign;
  }
  if (diff == 0) return 0;
  int norm = detail::leading_zeros64(diff) - 11;
  e -= norm;
  if (e <= 0) return 0;
  return sign | ((uint64_t(e - 1) << 52) + (diff << norm));
}

// a - b: b's sign inverted, then as addition.
template <class Errors>
inline uint64_t real_sub_with(uint64_t a, uint64_t b, Errors&& errors) {
  return real_add_with(a, b ^ kRealSign, errors);
}

// a * b.  The significands, each with its leading one in bit 60 of a
// 64-bit window, are multiplied from 16-bit digits: the digit products of
// weight 2^64 and up in full, those of weight 2^48 by their upper halves
// only, the rest not at all; the sum is truncated to 53 bits.  (The exact
// product truncated, or one unit in the last place below it.)  The
// exponent test refuses products from about 2^1021 up, and deep underflow,
// with error 2.
template <class Errors>
inline uint64_t real_mul_with(uint64_t a, uint64_t b, Errors&& errors) {
  int ea = real_exponent(a), eb = real_exponent(b);
  if (ea == 0 || eb == 0) return 0;
  int sum = ea + eb;
  if (sum >= 3067 || sum < 1019) return errors.overflow(), 0;
  // Digits of 16 bits, the significand's leading one in bit 60 of a 64-bit
  // window: digit 3 is m >> 40, digit 2 (m >> 24) & FFFFh, digit 1
  // (m >> 8) & FFFFh, digit 0 (m & FFh) << 8.  Multiplying digit 1 of one
  // operand by digits 3:2 of the other and dropping 16 bits gives, in one
  // step, the full digit-3 product and the upper half of the digit-2 one.
  uint64_t ma = real_significand(a), mb = real_significand(b);
  uint64_t a32 = ma >> 24, b32 = mb >> 24;
  uint64_t upper = a32 * b32                                      // digit sums 4 to 6
                   + ((a32 * ((mb >> 8) & 0xFFFF)) >> 16)         // a3*b1, upper half of a2*b1
                   + ((b32 * ((ma >> 8) & 0xFFFF)) >> 16)         // a1*b3, upper half of a1*b2
                   + (((ma >> 40) * (mb & 0xFF)) >> 8)            // upper half of a3*b0
                   + (((ma & 0xFF) * (mb >> 40)) >> 8);           // upper half of a0*b3
  int two_or_more = int(upper >> 57);  // the significand product is 2 or more
  uint64_t m = upper >> (4 + two_or_more);
  int e = sum - 1023 + two_or_more;
  if (e < 0) return errors.overflow(), 0;
  // An exponent field of exactly 0 is stored as it is: the value counts as zero.
  return ((a ^ b) & kRealSign) | uint64_t(e) << 52 | (m & kRealFraction);
}

// a / b.  The quotient of the significands is rounded up in magnitude to
// 53 bits whenever it is inexact.  Error 1 for a zero divisor; error 2
// when the exponent leaves the real range.
template <class Errors>
inline uint64_t real_div_with(uint64_t a, uint64_t b, Errors&& errors) {
  if (real_is_zero(b)) return errors.divide_by_zero(), 0;
  if (real_is_zero(a)) return 0;
  uint64_t ma = real_significand(a), mb = real_significand(b);
  int e = real_exponent(a) - real_exponent(b) + 1023;
  int scale = 52;
  if (ma < mb) {
    scale = 53;
    e--;
  }
  uint64_t rem;
  uint64_t q = detail::divide128(ma >> (64 - scale), ma << scale, mb, &rem);
  if (rem != 0 && ++q >> 53) {
    q >>= 1;
    e++;
  }
  if (e > kRealMaxExponent || e < 0) return errors.overflow(), 0;
  return ((a ^ b) & kRealSign) | uint64_t(e) << 52 | (q & kRealFraction);
}

inline uint64_t real_add(uint64_t a, uint64_t b) { return real_add_with(a, b, RealErrorsRaise{}); }
inline uint64_t real_sub(uint64_t a, uint64_t b) { return real_sub_with(a, b, RealErrorsRaise{}); }
inline uint64_t real_mul(uint64_t a, uint64_t b) { return real_mul_with(a, b, RealErrorsRaise{}); }
inline uint64_t real_div(uint64_t a, uint64_t b) { return real_div_with(a, b, RealErrorsRaise{}); }

// Reals ordered as sign-magnitude numbers on their bit patterns: a
// non-negative pattern is above every negative one.
inline uint64_t real_order_key(uint64_t x) { return (x >> 63) ? ~x : x ^ kRealSign; }
// -1, 0 or 1 as a is below, equal to or above b.
inline int real_compare(uint64_t a, uint64_t b) {
  uint64_t ka = real_order_key(a), kb = real_order_key(b);
  return (ka > kb) - (ka < kb);
}
inline bool real_eq(uint64_t a, uint64_t b) { return a == b; }
inline bool real_lt(uint64_t a, uint64_t b) { return real_order_key(a) < real_order_key(b); }
inline bool real_le(uint64_t a, uint64_t b) { return real_order_key(a) <= real_order_key(b); }
inline bool real_gt(uint64_t a, uint64_t b) { return real_lt(b, a); }
inline bool real_ge(uint64_t a, uint64_t b) { return real_le(b, a); }

// The 4-byte single format, binary32.  A single with exponent field 0 is
// +0; exponent field 255 converts like any other.
inline uint64_t SingleToReal(uint32_t s) {
  uint32_t e = (s >> 23) & 0xFF;
  if (e == 0) return 0;
  return uint64_t(s >> 31) << 63 | uint64_t(e - 127 + 1023) << 52 | uint64_t(s & 0x7FFFFF) << 29;
}

// Rounds half up in magnitude to 24 bits; too small gives +0, too large
// raises error 5.
uint32_t RealToSingle(uint64_t x);

// Integer conversions: the real's value truncated towards zero, or rounded
// with halves away from zero; error 2 outside -(2^31 - 1) ... 2^31 - 1.
int32_t real_to_int(uint64_t x);
int32_t real_to_int_rounded(uint64_t x);
// Exact.
uint64_t int_to_real(int32_t v);

// Rounding to integral reals.
uint64_t real_floor(uint64_t x);
uint64_t real_ceil(uint64_t x);
uint64_t real_fix(uint64_t x);
uint64_t real_round(uint64_t x);  // halves away from zero; error 2 near the top of the range
uint64_t real_frac(uint64_t x);
// -x; a zero stays as it is.
inline uint64_t real_neg(uint64_t x) { return real_is_zero(x) ? x : x ^ kRealSign; }

}  // namespace qel
