// Extended-format services on 64-bit significands.
#include "numbers/extended.h"

#include <cstring>

#include "machine/errors.h"
#include "numbers/real.h"

namespace qel {

namespace {

constexpr int kMaxExponent = 0x7FFE;

// Packs a sign, an exponent not yet range-checked and a significand with
// bit 63 set.
Ext make_ext(bool negative, int exponent, uint64_t sig) {
  if (exponent < 1 || exponent > kMaxExponent) raise(kErrOverflow);
  return Ext{sig, uint16_t((negative ? 0x8000 : 0) | exponent)};
}

// The significand of a * b rounded to 64 bits, from the 16-bit digit
// products that reach the top 80 bits of the 128-bit product.  *scale is
// the power of two the product's top bit stands above 2^126: 0 or 1, or 2
// when rounding carried out of a full-width product.
uint64_t multiply_significands(uint64_t a, uint64_t b, int* scale) {
  using u128 = unsigned __int128;
  uint64_t a3 = a >> 48, a2 = (a >> 32) & 0xFFFF, a1 = (a >> 16) & 0xFFFF, a0 = a & 0xFFFF;
  uint64_t b3 = b >> 48, b2 = (b >> 32) & 0xFFFF, b1 = (b >> 16) & 0xFFFF, b0 = b & 0xFFFF;
  // The accumulator holds bits 48 to 127 of the product, in units of 2^48.
  u128 acc = u128((a >> 32) * (b >> 32)) << 16;  // digit sums 4 to 6
  acc += u128(a3 * b1 + a1 * b3) << 16;           // the rest of digit sum 4
  acc += a3 * b0 + a2 * b1 + a1 * b2 + a0 * b3;    // digit sum 3
  acc += ((a2 * b0) >> 16) + ((a1 * b1) >> 16) + ((a0 * b2) >> 16);  // upper halves of digit sum 2
  *scale = int(acc >> 79);
  if (*scale == 0) acc <<= 1;
  acc += 0x8000;  // half a unit of the 64th bit, on the 16-bit guard word
  if (acc >> 80) {  // the rounding carried into a new top bit
    ++*scale;
    return 1ull << 63;
  }
  return uint64_t(acc >> 16);
}

}  // namespace

Ext RealToExt(uint64_t real) {
  if ((real & ~kRealSign) == 0) return kExtZero;
  uint64_t sig = real_significand(real) << 11;
  int e = real_exponent(real) - 1023 + Ext::kBias;
  return Ext{sig, uint16_t((real >> 63) << 15 | e)};
}

uint64_t ExtToReal(const Ext& x) {
  if (x.is_zero()) return 0;
  uint64_t m = x.sig >> 11;
  int e = x.exponent() - 0x3C00;
  if ((x.sig >> 10) & 1) {  // half up; the lower bits are not consulted
    if (++m >> 53) {
      m >>= 1;
      e++;
    }
  }
  if (e > kRealMaxExponent || e < 0) raise(kErrOverflow);
  return uint64_t(x.negative()) << 63 | uint64_t(e) << 52 | (m & kRealFraction);
}

namespace {

// target := target + source with source's sign given.
void add_signed(Ext& target, Ext source) {
  if (source.is_zero()) return;
  if (target.is_zero()) {
    target = source;
    return;
  }
  Ext large = target, small = source;
  if (source.exponent() > target.exponent()) large = source, small = target;
  int shift = large.exponent() - small.exponent();
  if (shift > 63) {
    target = large;
    return;
  }
  uint64_t m_small = small.sig >> shift;
  int e = large.exponent();
  if (large.negative() == small.negative()) {
    uint64_t sum = large.sig + m_small;
    if (sum < m_small) {  // carry out of bit 63 enters at the top
      sum = sum >> 1 | 1ull << 63;
      e++;
    }
    target = make_ext(large.negative(), e, sum);
    return;
  }
  bool negative = large.negative();
  uint64_t diff = large.sig - m_small;
  if (large.sig < m_small) {
    diff = m_small - large.sig;
    negative = !negative;
  }
  if (diff == 0) {
    target = kExtZero;
    return;
  }
  int norm = __builtin_clzll(diff);
  target = make_ext(negative, e - norm, diff << norm);
}

}  // namespace

void ExtAdd(Ext& target, const Ext& source) { add_signed(target, source); }

void ExtSub(Ext& target, const Ext& source) {
  Ext negated = source;
  negated.se ^= 0x8000;
  add_signed(target, negated);
}

void ExtMul(Ext& target, const Ext& source) {
  if (target.is_zero() || source.is_zero()) {
    target = kExtZero;
    return;
  }
  int scale;
  uint64_t sig = multiply_significands(target.sig, source.sig, &scale);
  int e = target.exponent() + source.exponent() - 16382 - 1 + scale;
  target = make_ext(target.negative() != source.negative(), e, sig);
}

void ExtDiv(Ext& target, const Ext& source) {
  if (target.is_zero()) return;
  if (source.is_zero()) raise(kErrOverflow);
  uint64_t rem;
  // floor(A * 2^63 / B), exact, between 2^62 and 2^64.
  uint64_t q = detail::divide128(target.sig >> 1, target.sig << 63, source.sig, &rem);
  int e = target.exponent() - source.exponent() + Ext::kBias;
  if (!(q >> 63)) {
    q <<= 1;
    e--;
  }
  target = make_ext(target.negative() != source.negative(), e, q);
}

void ExtTimesTen(Ext& target) {
  if (target.is_zero()) return;
  uint64_t m = target.sig;
  uint64_t sum = m + (m >> 2);  // m * 1.25, the two bits shifted out lost
  int e = target.exponent() + 3;
  if (sum < m) {
    sum = sum >> 1 | 1ull << 63;
    e++;
  }
  target = make_ext(target.negative(), e, sum);
}

void ExtSqrt(Ext& target) {
  if (target.is_zero()) return;
  // As a fraction f in [1, 2) (even exponent) or [0.5, 1) (odd exponent,
  // the significand shifted right one place) times 2^(2k).
  int u = target.unbiased();
  uint64_t x = target.sig;
  if (u & 1) {
    x >>= 1;
    u++;
  }
  // Bit-by-bit restoring root of x * 2^63, a 127-bit radicand: the root is
  // sqrt(f) * 2^63.
  using u128 = unsigned __int128;
  u128 radicand = u128(x) << 63, root = 0;
  for (u128 bit = u128(1) << 126; bit != 0; bit >>= 2) {
    if (radicand >= root + bit) {
      radicand -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  uint64_t r = uint64_t(root);
  int e = u / 2 + Ext::kBias;
  if (!(r >> 63)) {  // root below 1: one place up
    r <<= 1;
    e--;
  }
  // Keep 32 significant bits, rounded to nearest on the next one.
  uint64_t kept = (r >> 32) + ((r >> 31) & 1);
  if (kept >> 32) {
    kept >>= 1;
    e++;
  }
  target = make_ext(false, e, kept << 32);
}

void ExtRoundInt(Ext& target) {
  if (target.is_zero()) return;
  int u = target.unbiased();
  bool negative = target.negative();
  if (u < -1) {
    target = kExtZero;
  } else if (u == -1) {
    target = kExtOne;
    if (negative) target.se |= 0x8000;
  } else if (u < 63) {
    int fraction = 63 - u;
    uint64_t sig = target.sig + (1ull << (fraction - 1));
    int e = target.exponent();
    if (sig < target.sig) {  // carried to the next power of two
      target = make_ext(negative, e + 1, 1ull << 63);
      return;
    }
    target.sig = sig & ~((1ull << fraction) - 1);
  }
}

int32_t ExtToInt32(const Ext& x) {
  int u = x.unbiased();
  if (x.is_zero() || u < 0 || u > 30) return 0;
  int shift = 63 - u;
  uint32_t v = uint32_t(x.sig >> shift) + uint32_t((x.sig >> (shift - 1)) & 1);
  return int32_t(x.negative() ? 0u - v : v);
}

Ext Int32ToExt(int32_t v) {
  if (v == 0) return kExtZero;
  uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
  int zeros = __builtin_clz(magnitude);
  return Ext{uint64_t(magnitude) << (32 + zeros), uint16_t((v < 0 ? 0x8000 : 0) | (Ext::kBias + 31 - zeros))};
}

int ext_compare(const Ext& a, const Ext& b) {
  auto key = [](const Ext& x) -> unsigned __int128 {
    unsigned __int128 magnitude = x.is_zero() ? 0 : (unsigned __int128)x.exponent() << 64 | x.sig;
    return x.negative() && !x.is_zero() ? ~magnitude : magnitude | (unsigned __int128)1 << 127;
  };
  auto ka = key(a), kb = key(b);
  return (ka > kb) - (ka < kb);
}

Ext ext_scale(Ext x, int n) {
  if (x.is_zero()) return x;
  return make_ext(x.negative(), x.exponent() + n, x.sig);
}

Ext ext_read(const uint8_t* bytes) {
  Ext x;
  std::memcpy(&x.sig, bytes, 8);
  std::memcpy(&x.se, bytes + 8, 2);
  return x;
}

void ext_write(uint8_t* bytes, const Ext& x) {
  std::memcpy(bytes, &x.sig, 8);
  std::memcpy(bytes + 8, &x.se, 2);
}

}  // namespace qel
