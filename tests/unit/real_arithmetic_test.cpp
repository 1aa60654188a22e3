// The real operations against a reference written from their rules with
// 128-bit arithmetic, on random operands over the whole exponent range and
// on the cases that stress them: equal exponents, cancellation, carries
// into the exponent, and the overflow and underflow limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>

#include "machine/errors.h"
#include "numbers/real.h"

namespace qel {
namespace {

using u128 = unsigned __int128;

// A result or an error code.
struct Outcome {
  uint64_t bits = 0;
  int error = 0;
  bool operator==(const Outcome&) const = default;
};

template <typename F>
Outcome run(F f) {
  try {
    return {f(), 0};
  } catch (const RunError& e) {
    return {0, e.code};
  }
}

int exponent_of(uint64_t x) { return int(x >> 52) & 0x7FF; }
uint64_t significand_of(uint64_t x) { return (x & ((1ull << 52) - 1)) | 1ull << 52; }
uint64_t sign_of(uint64_t x) { return x & (1ull << 63); }
uint64_t pack(uint64_t sign, int e, uint64_t m) { return sign | uint64_t(e) << 52 | (m & ((1ull << 52) - 1)); }
int bit_length(u128 v) {
  int n = 0;
  while (v) v >>= 1, n++;
  return n;
}

// Addition: the exact sum of L and S' (S truncated to L's grid), computed
// on S's grid with 128 bits and truncated towards zero to 53 bits.
Outcome reference_add(uint64_t a, uint64_t b) {
  auto zero = [](uint64_t x) { return (x >> 48 & 0x7FFF) == 0; };
  if (zero(b)) return {a};
  if (zero(a)) return {b};
  uint64_t l = exponent_of(a) > exponent_of(b) ? a : b, s = l == a ? b : a;
  int d = exponent_of(l) - exponent_of(s);
  if (d > 52) return {l};
  // Values in units of 2^(e(S) - 1075).
  u128 large = u128(significand_of(l)) << d;
  u128 small_cut = u128(significand_of(s) >> d) << d;
  bool same = sign_of(l) == sign_of(s);
  u128 magnitude;
  uint64_t sign = sign_of(l);
  if (same) {
    magnitude = large + small_cut;
  } else if (large >= small_cut) {
    magnitude = large - small_cut;
  } else {
    magnitude = small_cut - large;
    sign = sign_of(s);
  }
  if (magnitude == 0) return {0};
  int length = bit_length(magnitude);
  // The value's leading bit stands at 2^(e(S) - 1075 + length - 1).
  int e = exponent_of(s) + length - 53;
  uint64_t m = length > 53 ? uint64_t(magnitude >> (length - 53)) : uint64_t(magnitude << (53 - length));
  if (e <= 0) return {0};
  if (e > 0x7FE) return {0, 2};
  return {pack(sign, e, m)};
}

// Multiplication: the exact 128-bit product of the two 64-bit windows
// minus the digit products the rule leaves out (those of digit sum 2 and
// below, and the low halves of those of digit sum 3), upper 64 bits kept.
Outcome reference_mul(uint64_t a, uint64_t b) {
  if (exponent_of(a) == 0 || exponent_of(b) == 0) return {0};
  int sum = exponent_of(a) + exponent_of(b);
  if (sum >= 3067 || sum < 1019) return {0, 2};
  uint64_t x = significand_of(a) << 8, y = significand_of(b) << 8;
  u128 product = u128(x) * y;
  u128 dropped = 0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      u128 digit_product = u128((x >> (16 * i)) & 0xFFFF) * ((y >> (16 * j)) & 0xFFFF);
      if (i + j <= 2) dropped += digit_product << (16 * (i + j));
      if (i + j == 3) dropped += (digit_product & 0xFFFF) << 48;
    }
  uint64_t upper = uint64_t((product - dropped) >> 64);
  int e = sum - 1023;
  int length = bit_length(upper);  // 57 or 58
  if (length == 58) e++;
  if (e < 0) return {0, 2};
  return {pack(sign_of(a) ^ sign_of(b), e, upper >> (length - 53))};
}

// Division: the quotient rounded up in magnitude to 53 bits when inexact.
Outcome reference_div(uint64_t a, uint64_t b) {
  if (exponent_of(b) == 0) return {0, 1};
  if (exponent_of(a) == 0) return {0};
  u128 numerator = u128(significand_of(a)) << 60;
  u128 q = numerator / significand_of(b);
  bool inexact = numerator % significand_of(b) != 0;
  // q has 60 or 61 bits; keep 53 and note what falls off.
  int length = bit_length(q);
  int cut = length - 53;
  inexact |= (q & ((u128(1) << cut) - 1)) != 0;
  uint64_t m = uint64_t(q >> cut);
  int e = exponent_of(a) - exponent_of(b) + 1023 + (length - 61);
  if (inexact && ++m == 1ull << 53) {
    m >>= 1;
    e++;
  }
  if (e > 0x7FE || e < 0) return {0, 2};
  return {pack(sign_of(a) ^ sign_of(b), e, m)};
}

// Sign-magnitude order of the patterns.
int reference_compare(uint64_t a, uint64_t b) {
  if (sign_of(a) != sign_of(b)) return sign_of(a) ? -1 : 1;
  uint64_t ma = a & ~(1ull << 63), mb = b & ~(1ull << 63);
  int c = (ma > mb) - (ma < mb);
  return sign_of(a) ? -c : c;
}

// Operands that reach every path: random exponents over the whole range,
// exponent differences about the 52-bit limit, mantissas that cancel or
// carry, and the extremes of the range.
class OperandSource {
 public:
  explicit OperandSource(uint64_t seed) : rng_(seed) {}

  uint64_t any() {
    int e = pick(0, 9) == 0 ? extreme_exponent() : pick(1, 0x7FE);
    return make(pick(0, 1), e, mantissa());
  }
  // A second operand related to the first.
  uint64_t near(uint64_t a) {
    int e = exponent_of(a);
    switch (pick(0, 5)) {
      case 0: return make(pick(0, 1), e, mantissa());                      // equal exponents
      case 1: return (a ^ (1ull << 63)) ^ (rng_() & pick_mask());          // cancellation
      case 2: return make(sign_of(a) >> 63, clamp(e - pick(50, 55)), mantissa());  // the shift limit
      case 3: return make(pick(0, 1), clamp(e + pick(-3, 3)), (1ull << 52) - 1 - (rng_() & 0xFF));  // carries
      case 4: return make(pick(0, 1), clamp(2046 - e + pick(-3, 3)), mantissa());  // products near 1 in exponent
      default: return any();
    }
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  uint64_t pick_mask() { return (1ull << pick(0, 52)) - 1; }
  int clamp(int e) { return e < 1 ? 1 : e > 0x7FE ? 0x7FE : e; }
  int extreme_exponent() {
    static const int table[] = {0, 1, 2, 3, 0x7FC, 0x7FD, 0x7FE, 1023, 1019 / 2, 3067 / 2, 1534};
    return table[pick(0, 10)];
  }
  uint64_t mantissa() {
    switch (pick(0, 4)) {
      case 0: return 0;
      case 1: return (1ull << 52) - 1;
      default: return rng_() & ((1ull << 52) - 1);
    }
  }
  // Zeros keep garbage in their low fraction bits, never in the top word,
  // where addition would take them for values.
  uint64_t make(int sign, int e, uint64_t m) {
    if (e == 0) m &= (1ull << 48) - 1;
    return uint64_t(sign) << 63 | uint64_t(e) << 52 | (m & ((1ull << 52) - 1));
  }

  std::mt19937_64 rng_;
};

constexpr int kCases = 400000;

// How often the interesting outcomes came up, so the operand source is
// known to reach them.
struct Tally {
  int errors = 0, zeros = 0, values = 0;
  void count(const Outcome& o) { (o.error ? errors : (o.bits << 1) == 0 ? zeros : values)++; }
  void expect_all_seen() const {
    EXPECT_GT(errors, 100);
    EXPECT_GT(zeros, 100);
    EXPECT_GT(values, kCases / 2);
  }
};

TEST(RealArithmetic, AdditionAndSubtractionMatchTheReference) {
  OperandSource source(1);
  Tally tally;
  for (int i = 0; i < kCases; i++) {
    uint64_t a = source.any(), b = source.near(a);
    Outcome sum = reference_add(a, b);
    ASSERT_EQ(run([&] { return real_add(a, b); }), sum) << std::hex << a << " + " << b;
    ASSERT_EQ(run([&] { return real_sub(a, b); }), reference_add(a, b ^ (1ull << 63))) << std::hex << a << " - " << b;
    tally.count(sum);
  }
  tally.expect_all_seen();
}

// The common-case addition of the fused runs gives real_add's bits
// wherever it gives a result, and leaves every edge to real_add.
TEST(RealArithmetic, CommonAdditionMatchesTheFullOne) {
  OperandSource source(2);
  int taken = 0;
  for (int i = 0; i < kCases; i++) {
    uint64_t a = source.any(), b = source.near(a), sum;
    for (uint64_t addend : {b, b ^ kRealSign}) {
      if (!real_add_common(a, addend, sum)) continue;
      taken++;
      ASSERT_EQ(run([&] { return real_add(a, addend); }), (Outcome{sum, 0})) << std::hex << a << " + " << addend;
    }
  }
  EXPECT_GT(taken, kCases / 2);
  struct Edge {
    uint64_t a, b;
  } declined[] = {
      {0x3FF8000000000000, 0},                   // a zero
      {0x3FF8000000000000, 0x0008000000000001},  // an exponent field of 0
      {0x7FF0000000000001, 0x3FF0000000000000},  // an exponent field of 7FFh
      {0x7FEFFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFF},  // a carry past the largest real
      {0x4340000000000000, 0x3FF0000000000000},  // exponents 53 apart
  };
  uint64_t sum = 0;
  for (const Edge& e : declined) EXPECT_FALSE(real_add_common(e.a, e.b, sum)) << std::hex << e.a << " + " << e.b;
  // The edges it does take: exponents 52 apart, a carry, cancellation to +0.
  EXPECT_TRUE(real_add_common(0x4330000000000000, 0x3FF0000000000000, sum));
  EXPECT_EQ(sum, real_add(0x4330000000000000, 0x3FF0000000000000));
  EXPECT_TRUE(real_add_common(0x3FFFFFFFFFFFFFFF, 0x3FFFFFFFFFFFFFFF, sum));
  EXPECT_EQ(sum, real_add(0x3FFFFFFFFFFFFFFF, 0x3FFFFFFFFFFFFFFF));
  EXPECT_TRUE(real_add_common(0xBFF8000000000000, 0x3FF8000000000000, sum));
  EXPECT_EQ(sum, 0u);
  EXPECT_TRUE(real_add_common(0x0010000000000001, 0x8010000000000000, sum));  // below the smallest normal
  EXPECT_EQ(sum, 0u);
}

TEST(RealArithmetic, MultiplicationMatchesTheReference) {
  OperandSource source(2);
  Tally tally;
  for (int i = 0; i < kCases; i++) {
    uint64_t a = source.any(), b = source.near(a);
    Outcome product = reference_mul(a, b);
    ASSERT_EQ(run([&] { return real_mul(a, b); }), product) << std::hex << a << " * " << b;
    tally.count(product);
  }
  tally.expect_all_seen();
}

TEST(RealArithmetic, DivisionMatchesTheReference) {
  OperandSource source(3);
  Tally tally;
  for (int i = 0; i < kCases; i++) {
    uint64_t a = source.any(), b = source.near(a);
    Outcome quotient = reference_div(a, b);
    ASSERT_EQ(run([&] { return real_div(a, b); }), quotient) << std::hex << a << " / " << b;
    tally.count(quotient);
  }
  tally.expect_all_seen();
}

TEST(RealArithmetic, ComparisonsMatchTheSignMagnitudeOrder) {
  OperandSource source(4);
  for (int i = 0; i < kCases; i++) {
    uint64_t a = source.any(), b = i % 7 == 0 ? a : source.near(a);
    int c = reference_compare(a, b);
    ASSERT_EQ(real_compare(a, b), c) << std::hex << a << " " << b;
    ASSERT_EQ(real_lt(a, b), c < 0);
    ASSERT_EQ(real_le(a, b), c <= 0);
    ASSERT_EQ(real_gt(a, b), c > 0);
    ASSERT_EQ(real_ge(a, b), c >= 0);
    ASSERT_EQ(real_eq(a, b), a == b);
  }
}

// The reference itself, on the values the rules spell out.
TEST(RealArithmetic, ReferenceAgreesWithTheStatedExamples) {
  EXPECT_EQ(reference_add(0x3FB999999999999A, 0x3FC999999999999A).bits, 0x3FD3333333333333u);  // 0.1 + 0.2
  EXPECT_EQ(reference_mul(0x3FB999999999999A, 0x3FC999999999999A).bits, 0x3F947AE147AE147Bu);  // 0.1 * 0.2
  EXPECT_EQ(reference_div(0x3FF0000000000000, 0x4008000000000000).bits, 0x3FD5555555555556u);  // 1 / 3
  EXPECT_EQ(reference_div(0x7FEFFFFFFFFFFFFF, 0x3FE0000000000000).error, 2);
  EXPECT_EQ(reference_mul(0x7FEFFFFFFFFFFFFF, 0x3FF0000000000000).error, 2);
}

TEST(RealArithmetic, SingleConversionsRoundHalfUpInMagnitude) {
  EXPECT_EQ(RealToSingle(0x3FB999999999999A), 0x3DCCCCCDu);  // 0.1: bytes CD CC CC 3D
  EXPECT_EQ(RealToSingle(0x4170000010000000), 0x4B800001u);  // 16777217 gives 16777218
  EXPECT_EQ(RealToSingle(0x37A16C262777579C), 0u);           // 1e-40 gives +0
  EXPECT_EQ(RealToSingle(0), 0u);
  EXPECT_EQ(RealToSingle(0xC7EFFFFFE0000000), 0xFF7FFFFFu);   // the largest single, negative
  EXPECT_EQ(run([] { return uint64_t(RealToSingle(0x47F074C9A3E36D2D)); }).error, 5);  // 3.5e38
  EXPECT_EQ(run([] { return uint64_t(RealToSingle(0x47EFFFFFF0000000)); }).error, 5);  // rounds past the top
  EXPECT_EQ(SingleToReal(0x3F800000), 0x3FF0000000000000u);
  EXPECT_EQ(SingleToReal(0x3DCCCCCD), 0x3FB99999A0000000u);   // 0.10000000149011612
  EXPECT_EQ(SingleToReal(0x007FFFFF), 0u);                    // exponent field 0 is +0
  EXPECT_EQ(SingleToReal(0x7F800000), 0x47F0000000000000u);   // exponent 255 converts like any other
}

}  // namespace
}  // namespace qel
