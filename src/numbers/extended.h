// The 80-bit extended format and its services, used by the mathematical
// functions, number/text conversion and matrix operations.
//
// An extended value is a 64-bit significand with an explicit leading one
// (bit 63) and a word holding the exponent biased by 16383 (bits 0-14)
// and the sign (bit 15); exponent field 0 is zero.  Its value is
// significand x 2^(exponent - 16383 - 63).  In memory it is ten bytes,
// little-endian, significand first.
//
// The services truncate as the machine always has (addition drops the bits
// shifted out, division is the truncated quotient), so results are
// reproducible bit for bit.  An exponent leaving the 15-bit range raises
// error 2; such a value could never be converted to a real.
#pragma once

#include <cstdint>

namespace qel {

struct Ext {
  uint64_t sig = 0;
  uint16_t se = 0;  // bit 15 sign, bits 0-14 biased exponent

  constexpr int exponent() const { return se & 0x7FFF; }
  constexpr bool negative() const { return se >> 15; }
  constexpr bool is_zero() const { return exponent() == 0; }
  // Exponent without its bias: 0 for values in [1, 2).
  constexpr int unbiased() const { return exponent() - kBias; }

  static constexpr int kBias = 16383;
};

constexpr Ext kExtZero{};
constexpr Ext kExtOne{1ull << 63, Ext::kBias};

// A real in an 8-byte slot to extended (exact); extended to a real,
// rounding half up in magnitude on the first bit below the 53 kept, error 2
// out of the real range.
Ext RealToExt(uint64_t real);
uint64_t ExtToReal(const Ext& x);

// target := target + source, target - source, target * source,
// target / source.  Division by a zero source (which callers never pass)
// raises error 2.
void ExtAdd(Ext& target, const Ext& source);
void ExtSub(Ext& target, const Ext& source);
void ExtMul(Ext& target, const Ext& source);
void ExtDiv(Ext& target, const Ext& source);
void ExtTimesTen(Ext& target);
// Square root of the magnitude, correct to 32 significant bits (the low 32
// bits of the significand are zero); exact squares give exact roots.
void ExtSqrt(Ext& target);
// Nearest integral value, halves away from zero.
void ExtRoundInt(Ext& target);
// An integral value to a signed 32-bit integer; magnitudes below 1 and
// from 2^31 up give 0.
int32_t ExtToInt32(const Ext& x);
Ext Int32ToExt(int32_t v);

// Value-returning forms of the services, for formulas.
inline Ext ext_add(Ext a, const Ext& b) { return ExtAdd(a, b), a; }
inline Ext ext_sub(Ext a, const Ext& b) { return ExtSub(a, b), a; }
inline Ext ext_mul(Ext a, const Ext& b) { return ExtMul(a, b), a; }
inline Ext ext_div(Ext a, const Ext& b) { return ExtDiv(a, b), a; }
inline Ext ext_neg(Ext a) {
  if (!a.is_zero()) a.se ^= 0x8000;
  return a;
}
inline Ext ext_abs(Ext a) {
  a.se &= 0x7FFF;
  return a;
}
// -1, 0 or 1 as a is below, equal to or above b.
int ext_compare(const Ext& a, const Ext& b);
// x * 2^n; error 2 out of range.
Ext ext_scale(Ext x, int n);

// Ten bytes in memory, as the machine keeps extended values.
Ext ext_read(const uint8_t* bytes);
void ext_write(uint8_t* bytes, const Ext& x);

}  // namespace qel
