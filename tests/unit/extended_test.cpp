// The extended-format services: exactness where it is promised, the
// stated truncations and roundings, and the accuracy bounds.
#include "numbers/extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "machine/errors.h"
#include "numbers/functions.h"
#include "numbers/number_text.h"
#include "numbers/real.h"
#include "pc/bios_data.h"

namespace qel {
namespace {

using u128 = unsigned __int128;

// The value is sig / 2^63 * 2^unbiased, with the sign in bit 15 of the exponent word:
// ext(0xC000000000000000, 0) is 1.5. The biased exponent has to fit the 15 bits below the sign.
Ext ext(uint64_t sig, int unbiased, bool negative = false) {
  return Ext{sig, uint16_t((negative ? 0x8000 : 0) | (Ext::kBias + unbiased))};
}
// Takes a plain function pointer, so the lambdas passed in cannot capture. 0 means nothing was
// raised; an exception of another type passes through and fails the test.
int error_of(void (*f)()) {
  try {
    f();
  } catch (const RunError& e) {
    return e.code;
  }
  return 0;
}

TEST(Extended, RealsConvertBothWaysExactly) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 100000; i++) {
    uint64_t x = rng();
    int e = (x >> 52) & 0x7FF;
    // Exponent field 0 holds zero and the denormals, 0x7FF the infinities and NaNs; the round trip
    // is checked for normal reals.
    if (e == 0 || e == 0x7FF) continue;
    ASSERT_EQ(ExtToReal(RealToExt(x)), x);
  }
  EXPECT_TRUE(RealToExt(0x8000000000000000).is_zero());
  EXPECT_EQ(ExtToReal(kExtZero), 0u);
}

TEST(Extended, ToRealRoundsHalfUpOnTheFirstDiscardedBit) {
  // 1 + 2^-53 (bit 10 set, nothing below): up to 1 + 2^-52.
  EXPECT_EQ(ExtToReal(ext(0x8000000000000400, 0)), 0x3FF0000000000001u);
  // Just below the half: down, the lower bits are not consulted for rounding up.
  EXPECT_EQ(ExtToReal(ext(0x80000000000003FF, 0)), 0x3FF0000000000000u);
  // All ones carry into the next power of two.
  EXPECT_EQ(ExtToReal(ext(0xFFFFFFFFFFFFFC00, 0, true)), 0xC000000000000000u);
  EXPECT_EQ(error_of([] { ExtToReal(ext(1ull << 63, 1024)); }), 2);
  EXPECT_EQ(error_of([] { ExtToReal(ext(1ull << 63, -1024)); }), 2);   // underflow is "Overflow" too
  // -1023 + 1023 gives field 0. The leading 1 of 1.5 is dropped as usual, and its .5 stays as the
  // top fraction bit.
  EXPECT_EQ(ExtToReal(ext(0xC000000000000000, -1023)), 0x0008000000000000u);  // exponent field 0 stored as it is
}

TEST(Extended, DivisionIsTheTruncatedQuotient) {
  std::mt19937_64 rng(12);
  for (int i = 0; i < 100000; i++) {
    // Setting bit 63 normalises both significands, so each stands for a value from 1 up to 2.
    uint64_t a = rng() | 1ull << 63, b = rng() | 1ull << 63;
    Ext q = ext_div(ext(a, 0), ext(b, 0));
    u128 exact = (u128(a) << 63) / b;  // between 2^62 and 2^64
    // Bit 63 is set when a >= b. Otherwise the quotient is one bit short and moves up: 1 / 1.5
    // gives 0x5555555555555555, expected as 0xAAAAAAAAAAAAAAAA with exponent -1.
    if (exact >> 63) {
      ASSERT_EQ(q.sig, uint64_t(exact));
      ASSERT_EQ(q.unbiased(), 0);
    } else {
      ASSERT_EQ(q.sig, uint64_t(exact) << 1);
      ASSERT_EQ(q.unbiased(), -1);
    }
  }
}

TEST(Extended, MultiplicationIsWithinFiveUnitsOfTheLastBit) {
  std::mt19937_64 rng(13);
  for (int i = 0; i < 100000; i++) {
    uint64_t a = rng() | 1ull << 63, b = rng() | 1ull << 63;
    Ext p = ext_mul(ext(a, 3), ext(b, -5, true));
    u128 exact = u128(a) * b;
    // Two significands in [1, 2) multiply to [1, 4). From 2 up, bit 127 is set and the exponent is
    // 3 - 5 + 1 = -1; below that it stays -2.
    int shift = exact >> 127 ? 64 : 63;
    ASSERT_EQ(p.unbiased(), shift == 64 ? -1 : -2);
    ASSERT_TRUE(p.negative());
    // The unsigned subtraction wraps when p is the smaller, and the cast turns that into a small
    // negative difference.
    long long diff = (long long)(p.sig - uint64_t(exact >> shift));
    ASSERT_LE(diff < 0 ? -diff : diff, 5) << std::hex << a << " " << b;
  }
}

TEST(Extended, AdditionTruncatesTheShiftedOperand) {
  // 1 + (2^-64 + 2^-65): both bits fall off the 64-bit grid.
  EXPECT_EQ(ext_add(kExtOne, ext(0xC000000000000000, -64)).sig, 1ull << 63);
  // A carry out of bit 63 enters at the top.
  Ext sum = ext_add(ext(0xFFFFFFFFFFFFFFFF, 0), ext(0xFFFFFFFFFFFFFFFF, 0));
  EXPECT_EQ(sum.sig, 0xFFFFFFFFFFFFFFFFu);
  EXPECT_EQ(sum.unbiased(), 1);
  EXPECT_TRUE(ext_sub(ext(0x9000000000000000, 7), ext(0x9000000000000000, 7)).is_zero());
  Ext diff = ext_sub(ext(1ull << 63, 0), ext(0xC000000000000000, 0));  // 1 - 1.5
  EXPECT_TRUE(diff.negative());
  // The magnitudes leave 0x4000000000000000, which moves up one place to be normalised, so the
  // exponent drops to -1.
  EXPECT_EQ(diff.sig, 1ull << 63);
  EXPECT_EQ(diff.unbiased(), -1);
  EXPECT_EQ(ext_add(kExtOne, ext(1ull << 63, -70)).sig, 1ull << 63);  // beyond 63 places: unchanged
}

TEST(Extended, TimesTenLosesTheTwoBitsShiftedOut) {
  Ext t = kExtOne;
  // 10^19 is the largest power of ten below 2^64. With exponent 63 the significand is the integer
  // itself.
  for (int i = 0; i < 19; i++) ExtTimesTen(t);  // 10^19 is exact
  EXPECT_EQ(t.sig, 10000000000000000000ull);
  EXPECT_EQ(t.unbiased(), 63);
  Ext x = ext(0x8000000000000003, 0);
  ExtTimesTen(x);
  // Ten times x is (x + x / 4) * 8, hence the exponent of 3.
  EXPECT_EQ(x.sig, 0xA000000000000003u);  // 3 + (3 >> 2)
  EXPECT_EQ(x.unbiased(), 3);
}

TEST(Extended, SquareRootKeepsThirtyTwoBits) {
  Ext two = ext(1ull << 63, 1);
  ExtSqrt(two);
  // The root's significand 0xB504F333F9DE... is rounded up to 0xB504F334 in 32 bits, so the low
  // bits of the real are zeros.
  EXPECT_EQ(ExtToReal(two), 0x3FF6A09E66800000u);  // 1.4142135623842478
  // The largest root squares to just under 2^63, so v does not overflow, and each root fits in 32
  // bits.
  for (uint64_t root : {2ull, 3ull, 1ull << 20, 100000ull, 3037000499ull}) {  // exact squares, exact roots
    uint64_t v = root * root;
    int zeros = __builtin_clzll(v);
    // Shifting out the leading zeros normalises v: 9 has 60 of them, giving 1.125 with exponent 3.
    Ext x = ext(v << zeros, 63 - zeros);
    ExtSqrt(x);
    int root_zeros = __builtin_clzll(root);
    EXPECT_EQ(x.sig, root << root_zeros) << root;
    EXPECT_EQ(x.unbiased(), 63 - root_zeros) << root;
  }
  std::mt19937_64 rng(14);
  for (int i = 0; i < 20000; i++) {
    uint64_t m = rng() | 1ull << 63;
    // Exponents run from -100 to 99, so odd and even ones both occur; an odd one cannot simply be
    // halved.
    int u = int(rng() % 200) - 100;
    Ext r = ext(m, u);
    ExtSqrt(r);
    ASSERT_EQ(r.sig & 0xFFFFFFFF, 0u);
    // (root)^2 against the radicand: the 32-bit root is within half a unit.
    long double root = std::ldexp((long double)r.sig, r.unbiased() - 63);
    long double exact = std::sqrt(std::ldexp((long double)m, u - 63));
    // With a leading 1, the last of 32 bits is worth 2^-31, so half a unit is at most 2^-32 of the
    // root.
    ASSERT_LE(std::fabs(root - exact) / exact, 1.0L / 4294967296.0L) << std::hex << m << " " << u;
  }
}

TEST(Extended, RoundingToIntegersGoesHalfAwayFromZero) {
  struct {
    // The last two are whole numbers beyond 32 bits and must come back unchanged.
    double in, out;
  } cases[] = {{0.49, 0}, {0.5, 1}, {-0.7, -1}, {1.5, 2}, {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {1e19, 1e19}, {4e19, 4e19}};
  for (auto c : cases) {
    uint64_t in, out;
    std::memcpy(&in, &c.in, 8);
    std::memcpy(&out, &c.out, 8);
    Ext x = RealToExt(in);
    ExtRoundInt(x);
    EXPECT_EQ(ExtToReal(x), out) << c.in;
  }
  EXPECT_EQ(ExtToInt32(Int32ToExt(-2147483647)), -2147483647);
  EXPECT_EQ(ExtToInt32(ext(1ull << 63, 31)), 0);  // 2^31 and up give 0
  // The conversion itself does not round: 0.5 gives 0 here, while ExtRoundInt makes it 1.
  EXPECT_EQ(ExtToInt32(ext(1ull << 63, -1)), 0);  // below 1 gives 0
  EXPECT_EQ(ExtToInt32(Int32ToExt(-5)), -5);
  EXPECT_TRUE(Int32ToExt(0).is_zero());
}

TEST(Extended, ExponentsLeavingTheFormatRaiseOverflow) {
  // Each operand fits the format; it is the exponent sum of 20000 that leaves it.
  EXPECT_EQ(error_of([] { ext_mul(ext(1ull << 63, 10000), ext(1ull << 63, 10000)); }), 2);
  EXPECT_EQ(error_of([] { ext_div(ext(1ull << 63, -10000), ext(1ull << 63, 10000)); }), 2);
  // Division by zero shares code 2 and has no code of its own here.
  EXPECT_EQ(error_of([] { ext_div(kExtOne, kExtZero); }), 2);
}

TEST(Timer, MillisecondsFromTicksAndTheMidnightFlag) {
  // 1000 * 5000 / 91 is 54945.05, cut down to a multiple of 10.
  EXPECT_EQ(timer_from_ticks(1000, false), 54940);
  // The flag adds a day of ticks before the conversion, not 86400 s after it: (1573040 + 1000) *
  // 5000 / 91 is 86485714, cut to 86485710.
  EXPECT_EQ(timer_from_ticks(1000, true), 86485710);
  EXPECT_EQ(timer_from_ticks(0, false), 0);
  // 5000/91 ms a tick, so the last tick of a day reads a little past 86400 s.
  EXPECT_EQ(timer_from_ticks(kTicksPerDay - 1, false), 86430710);
}

TEST(Parser, IntegerAndRealResults) {
  // A point, a complete exponent or a value outside 32 bits makes the result real, even for a
  // whole number such as 1e2. An "e" without digits after it leaves the integer 1.
  struct {
    const char* text;
    bool is_integer;
    int32_t integer;
  } cases[] = {{"123", true, 123},      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
               {"1.0", false, 0},       {"1e2", false, 0},               {"&HFF", true, 255},
               {"1e", true, 1},         {"007", true, 7},                {"99999999999999999999", false, 0}};
  for (auto c : cases) {
    ParsedNumber n = parse_number(c.text);
    EXPECT_EQ(n.is_integer, c.is_integer) << c.text;
    // The integer column is a filler 0 in the rows with a real result, so it is compared for
    // integers alone.
    if (c.is_integer) {
      EXPECT_EQ(n.integer, c.integer) << c.text;
    }
    EXPECT_GT(n.length, 0u) << c.text;
  }
}

}  // namespace
}  // namespace qel
