// The mathematical functions against an evaluation of the same reductions,
// approximations and coefficients in 113-bit precision, and against the
// true functions (long double).  Errors are counted in units of the 15th
// significant digit of the result; the worst per function is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "numbers/functions.h"
#include "numbers/real.h"

namespace qel {
namespace {

using Quad = __float128;

// The functions under test take and return doubles as 64-bit patterns. Copying the bytes changes
// type without any numeric conversion, so the comparison sees the exact result.
double from_bits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}
uint64_t to_bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

// Exact up to 10^48, whose odd factor 5^48 still fits 113 bits. A negative k would give 1, so the
// caller below picks multiplication or division by the sign of its scale.
Quad power_of_ten(int k) {
  Quad p = 1;
  for (int i = 0; i < k; i++) p *= 10;
  return p;
}
// A decimal text ("-1.25e-3", up to 38 digits) to the nearest quad (two roundings at most).
Quad quad(const char* text) {
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') text++;
  // The digits gather as one integer and the point only moves the scale. "-1.25e-3" gives 125 with
  // scale -2, then -5 after the exponent, so 125 / 10^5 and the sign last. Up to 38 digits fit the
  // signed 128-bit integer.
  __int128 digits = 0;
  int scale = 0;
  bool point = false;
  for (; *text && *text != 'e' && *text != 'E'; text++) {
    if (*text == '.') {
      point = true;
      continue;
    }
    digits = digits * 10 + (*text - '0');
    if (point) scale--;
  }
  if (*text) scale += std::atoi(text + 1);
  Quad v = Quad(digits);
  // Dividing by an exact power of ten costs one rounding, where multiplying by an inexact 10^-k
  // would add another.
  v = scale >= 0 ? v * power_of_ten(scale) : v / power_of_ten(-scale);
  return negative ? -v : v;
}

// The constants of the reductions as the machine stores them (64-bit
// significands), so that what is compared is the arithmetic.
Quad stored(uint64_t significand, int unbiased) {
  // The significand's top bit is set, so the value lies in [1, 2) times 2^unbiased. The halvings
  // are exact: for pi, unbiased 1 means 62 of them.
  Quad v = Quad(significand);
  for (int i = 0; i < 63 - unbiased; i++) v /= 2;
  return v;
}
const Quad kPi = stored(0xC90FDAA22168C235, 1);
const Quad kSixthPi = stored(0x860A91C16B9B2C23, -1);
// The logarithm of 2 in two parts. The high part is 355/512, only 9 bits, so n times it is exact;
// the low part is negative and brings the sum to 0.693147...
const Quad kLn2High = quad("0.693359375");
const Quad kLn2Low = quad("-2.1219444005469058269e-4");
const Quad kSqrt3 = quad("1.7320508075688772936");
const Quad kTwoMinusSqrt3 = quad("2.6794919243112270640e-1");
const Quad kLog10E = quad("0.434294481903251827651128918916605082");
const Quad kLog2E = quad("1.44269504088896340735992468100189214");
const Quad kSqrtHalf = quad("0.707106781186547524400844362104849039");

// The list runs from the lowest power up, separated by single spaces. A doubled space would push a
// zero coefficient and shift the later ones by a power.
std::vector<Quad> coefficients(const char* list) {
  std::vector<Quad> c;
  std::string s(list);
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = s.find(' ', pos);
    if (end == std::string::npos) end = s.size();
    c.push_back(quad(s.substr(pos, end - pos).c_str()));
    pos = end + 1;
  }
  return c;
}
// The space closing each row of a split literal is needed: adjacent literals join directly, and
// two numbers would otherwise be read as one.
const auto kSinR = coefficients(
    "-1.6666666666665965301e-1 8.3333333332759213897e-3 -1.9841269823222506799e-4 2.7557316421292645699e-6 "
    "-2.5051870883470576000e-8 1.6047844632381690001e-10 -7.3706627750711417400e-13");
const auto kTanP = coefficients("-1.2828347040957438469e-1 2.8059182411699889059e-3 -7.4836349666120651483e-6");
// This denominator is written out with its constant term of 1 and goes through poly, while the
// lists meant for monic leave out a leading 1.
const auto kTanQ = coefficients("1.0 -4.6161680374290488398e-1 2.3344852822068728020e-2 -2.0844804422038709480e-4");
const auto kAtanP = coefficients(
    "-1.3688768894191926930e+1 -2.0505855195861651979e+1 -8.4946240351320683529e+0 -8.3758299368150059271e-1");
const auto kAtanQ = coefficients(
    "4.1066306682575781258e+1 8.6157349597130242505e+1 5.9578436142597344456e+1 1.5024001160028576122e+1");
const auto kAsinP = coefficients(
    "-2.7368494524164255989e+1 5.7208227877891731399e+1 -3.9688862997504877329e+1 1.0152522233806463645e+1 "
    "-6.9674573447350646405e-1");
const auto kAsinQ = coefficients(
    "-1.6421096714498560795e+2 4.1714430248260412551e+2 -3.8186303361750149279e+2 1.5095270841030604719e+2 "
    "-2.3823859153670238830e+1");
const auto kExpP = coefficients("2.4999999999999999299e-1 6.9436000151179285198e-3 1.6520330026827913000e-5");
const auto kExpQ = coefficients("5.0e-1 5.5553866696900118799e-2 4.9586288490544129396e-4");
const auto kLnA = coefficients("-6.4124943423745581136e+1 1.6383943563021534222e+1 -7.8956112887491257260e-1");
const auto kLnB = coefficients("-7.6949932108494879768e+2 3.1203222091924532841e+2 -3.5667977739034646169e+1");
const auto kSinhP = coefficients(
    "-3.5181283430177117876e+5 -1.1563521196851768269e+4 -1.6375798202630751371e+2 -7.8966127417357099476e-1");
const auto kSinhQ = coefficients("-2.1108770058106271240e+6 3.6162723109421836458e+4 -2.7773523119650701660e+2");
const auto kTanhP = coefficients("-1.6134119023996228053e+3 -9.9225929672236083304e+1 -9.6437492777225469786e-1");
const auto kTanhQ = coefficients("4.8402357071988688673e+3 2.2337720718962312918e+3 1.1274474380534949335e+2");

// Horner's scheme from the highest power down: {a, b, c} gives (c * x + b) * x + a. The list must
// not be empty, since it starts from the last element.
Quad poly(const std::vector<Quad>& c, Quad x) {
  Quad s = c.back();
  for (size_t i = c.size() - 1; i-- > 0;) s = s * x + c[i];
  return s;
}
// As poly, with an unwritten leading coefficient of 1, so n listed values make a polynomial of
// degree n.
Quad monic(const std::vector<Quad>& c, Quad x) {
  Quad s = x + c.back();
  for (size_t i = c.size() - 1; i-- > 0;) s = s * x + c[i];
  return s;
}
Quad qabs(Quad x) { return x < 0 ? -x : x; }
// Nearest integer, halves away from zero.
Quad round_half_away(Quad x) {
  Quad a = qabs(x) + Quad(0.5);
  // The cast cuts towards zero, so adding one half to the magnitude first takes 2.5 to 3 and, with
  // the sign restored, -2.5 to -3. The magnitude has to fit a 128-bit integer.
  Quad r = Quad((__int128)a);
  return x < 0 ? -r : r;
}
// Which way the reference rounds its 32-bit roots: -1, 0 or +1 units of the
// 32nd bit from the nearest.  A radicand the machine computes a unit of its
// 64th bit away may round the other way; the comparison takes the closest.
int root_adjust = 0;

// The square root kept to 32 significant bits, rounded to nearest.
Quad root32(Quad v) {
  // Radicands of zero do occur, for an arc sine at 1 or an arcosh at 1, and the scaling loops
  // below would never end on them.
  if (v <= 0) return 0;
  // The long double root is only a start; one Newton step roughly doubles its correct bits, well
  // past the 32 that are kept.
  Quad y = Quad(std::sqrt((long double)v));
  y = (y + v / y) / 2;
  // Finds the k that brings y * 2^k into [2^31, 2^32), where an integer has exactly 32 significant
  // bits. For y = 1.5, k is 31.
  int k = 0;
  while (y * std::pow(2.0L, k) >= Quad(4294967296.0)) k--;
  while (y * std::pow(2.0L, k) < Quad(2147483648.0)) k++;
  Quad scaled = y * Quad(std::pow(2.0L, k));
  // The root is an integer here, so root_adjust moves it by whole units of the last kept bit
  // before the scaling is undone.
  return Quad((__int128)(scaled + Quad(0.5)) + root_adjust) / Quad(std::pow(2.0L, k));
}
// 2^n for the exponential's final step.
Quad two_to(int n) {
  Quad p = 1;
  for (int i = 0; i < (n < 0 ? -n : n); i++) p *= 2;
  return n < 0 ? 1 / p : p;
}

// Reduces to f within half a turn of pi either side of zero and flips the sign when n is odd. For
// x = 3, n is 1 and f is -0.14159; the sine of f is -0.1411, negated to 0.1411.
Quad ref_sin(Quad x) {
  Quad n = round_half_away(x / kPi);
  Quad f = x - n * kPi;
  Quad g = f * f;
  Quad r = f + f * (poly(kSinR, g) * g);
  // The low bit also tells odd from even for a negative n, as the integer is in two's complement.
  return ((__int128)n & 1) ? -r : r;
}
// The shift comes before the reduction, so its rounding is part of the method. At x = 0 the
// quotient is one half, n becomes 1, f is -pi/2 and the odd n turns -1 into 1.
Quad ref_cos(Quad x) { return ref_sin(x + kPi / 2); }
Quad ref_tan(Quad x) {
  Quad f = x - round_half_away(x / kPi) * kPi;
  bool invert = qabs(f) > kPi / 4;
  // Beyond pi/4 the argument moves by pi/2 towards zero and the fraction is turned over with its
  // sign changed. For f = 1.2 the shifted value is -0.3708 with tangent -0.3888, and -1 / -0.3888
  // is 2.572.
  if (invert) f = f < 0 ? f + kPi / 2 : f - kPi / 2;
  Quad g = f * f;
  Quad num = f + f * (poly(kTanP, g) * g), den = poly(kTanQ, g);
  return invert ? -den / num : num / den;
}
Quad ref_atan(Quad x) {
  Quad f = qabs(x);
  int n = 0;
  // n records which reductions were made and selects the offset below: 2 for the reciprocal, plus
  // 1 for the step by pi/6. For x = 2, f goes to 0.5, then to -0.0600 with n = 3, and the result
  // is pi/3 + 0.0599 = 1.1071.
  if (f > 1) f = 1 / f, n = 2;
  if (f > kTwoMinusSqrt3) f = (((kSqrt3 - 1) * f - Quad(0.5)) - Quad(0.5) + f) / (kSqrt3 + f), n++;
  Quad g = f * f;
  Quad r = f + f * (g * poly(kAtanP, g) / monic(kAtanQ, g));
  if (n > 1) r = -r;
  const Quad offsets[4] = {0, kSixthPi, kPi / 2, 2 * kSixthPi};
  r += offsets[n];
  return x < 0 ? -r : r;
}
Quad ref_arc_sine(Quad x, bool acos) {
  Quad y = qabs(x), g;
  bool large = y > Quad(0.5);
  if (large) {
    // Only y takes the rounded 32-bit root; the rational function keeps the unrounded g. Then r is
    // minus twice the arc sine of the root.
    g = (1 - y) / 2;
    y = -2 * root32(g);
  } else {
    g = y * y;
  }
  Quad r = y + y * (g * poly(kAsinP, g) / monic(kAsinQ, g));
  // Picks the constants, which are added in two halves around r. For an arc cosine of 0.8, g is
  // 0.1, r is -0.6435 and a is 0, giving 0.6435; for -1, r is 0 and b is pi/2, giving pi.
  bool i = acos ? !large : large;
  Quad a = i ? kPi / 4 : 0, b = i ? kPi / 4 : kPi / 2;
  if (!acos) return x < 0 ? -((a + r) + a) : (a + r) + a;
  return x < 0 ? (b + r) + b : (a - r) + a;
}
Quad ref_exp(Quad x) {
  Quad n = round_half_away(x * kLog2E);
  Quad g = (x - n * kLn2High) - n * kLn2Low;
  Quad z = g * g;
  Quad gp = g * poly(kExpP, z);
  // The bracket is half of e^g, hence the exponent n + 1. For x = 1, n is 1, g is 0.30685, the
  // bracket 0.67957, and times 4 that is 2.71828.
  return (Quad(0.5) + gp / (poly(kExpQ, z) - gp)) * two_to(int(n) + 1);
}
// x must be positive, since the doubling loop never ends on zero. The loops leave f in [0.5, 1)
// with x = f * 2^n.
Quad ref_ln(Quad x) {
  int n = 0;
  Quad f = x;
  while (f >= 1) f /= 2, n++;
  while (f < Quad(0.5)) f *= 2, n--;
  Quad num, den;
  if (f > kSqrtHalf) {
    num = (f - Quad(0.5)) - Quad(0.5);
    den = f * Quad(0.5) + Quad(0.5);
  } else {
    // The lower half works with 2f instead, so n drops by one. For x = 10, f is 0.625 and n goes
    // from 4 to 3; z is 0.125 / 0.5625, r is ln 1.25 = 0.22314, and 3 ln 2 brings it to 2.30259.
    n--;
    num = f - Quad(0.5);
    den = num * Quad(0.5) + Quad(0.5);
  }
  Quad z = num / den, w = z * z;
  Quad r = z + z * (w * poly(kLnA, w) / monic(kLnB, w));
  // The small terms are added first and the large high part last, which keeps the low bits of r.
  return (Quad(n) * kLn2Low + r) + Quad(n) * kLn2High;
}
Quad ref_sinh(Quad x) {
  // Near zero e^x and e^-x almost cancel, so up to 1 the rational form is used.
  if (qabs(x) <= 1) {
    Quad g = x * x;
    return x + x * (g * poly(kSinhP, g) / monic(kSinhQ, g));
  }
  Quad z = ref_exp(qabs(x));
  Quad r = (z - 1 / z) / 2;
  return x < 0 ? -r : r;
}
Quad ref_cosh(Quad x) {
  Quad z = ref_exp(qabs(x));
  return (z + 1 / z) / 2;
}
Quad ref_tanh(Quad x) {
  Quad f = qabs(x), r;
  // Above this limit 2 / (e^2f + 1) is under about 2^-53 and the result is taken as 1. The next
  // limit is half of ln 3; below it the subtraction from one half would lose digits.
  if (f > quad("1.8714973874000000001e+1")) {
    r = 1;
  } else if (f > quad("5.4930614433405484568e-1")) {
    r = Quad(0.5) - 1 / (ref_exp(f + f) + 1);
    r = r + r;
  } else {
    Quad g = f * f;
    r = f + f * (g * poly(kTanhP, g) / monic(kTanhQ, g));
  }
  return x < 0 ? -r : r;
}
Quad ref_arsinh(Quad x) {
  Quad y = qabs(x);
  // Taking the magnitude avoids the cancellation that a negative x would cause against the root.
  Quad r = ref_ln(y + root32(y * y + 1));
  return x < 0 ? -r : r;
}
Quad ref_arcosh(Quad x) { return ref_ln(x + root32(x * x - 1)); }
Quad ref_artanh(Quad x) { return ref_ln((1 + x) / (1 - x)) / 2; }

// One function under test with two references: `method` repeats its steps in quad precision and
// decides pass or fail, `truth` is the library's function and is only reported.
struct Case {
  const char* name;
  uint64_t (*ours)(uint64_t);
  Quad (*method)(Quad);
  long double (*truth)(long double);
  double lo, hi;  // argument range
  bool log_scale;  // arguments spread over magnitudes (both signs when lo < 0)
  double bound;    // worst allowed error against the method, in units of the 15th digit
  bool uses_root;  // built on the 32-bit square root
};

// The distance of a result from the reference in units of the reference's
// 15th significant digit; below 0.001, where reducing the argument by a
// 64-bit pi leaves an absolute error, in units of 10^-17.
double digit_units(long double result, long double reference) {
  // The floor also keeps the logarithm away from zero. A reference of 2.5 gives a unit of 1e-14,
  // one of 0.02 a unit of 1e-16.
  long double magnitude = std::max(std::fabs(reference), 1e-3L);
  long double unit = std::pow(10.0L, std::floor(std::log10(magnitude)) - 14);
  return double(std::fabs(result - reference) / unit);
}

double sample(std::mt19937_64& rng, const Case& c) {
  std::uniform_real_distribution<double> u(0, 1);
  if (!c.log_scale) return c.lo + (c.hi - c.lo) * u(rng);
  // A range with a negative lower end has no logarithm there, so magnitudes start at 1e-8 and a
  // further random bit chooses the sign.
  double lo = c.lo < 0 ? 1e-8 : c.lo;
  double m = std::exp(std::log(lo) + (std::log(c.hi) - std::log(lo)) * u(rng));
  return c.lo < 0 && (rng() & 1) ? -m : m;
}

// Fixes the exponent so that the power fits the one-argument table. The reference widens the same
// double 0.37, so both sides raise to the same exponent.
uint64_t power_half(uint64_t x) { return math_power(x, to_bits(0.37)); }
Quad ref_power_half(Quad x) { return ref_exp(Quad(0.37) * ref_ln(x)); }
long double true_power_half(long double x) { return std::pow(x, 0.37L); }
uint64_t log10_of(uint64_t x) { return math_log10(x); }
Quad ref_log10(Quad x) { return ref_ln(x) * kLog10E; }
Quad ref_log2(Quad x) { return ref_ln(x) * kLog2E; }
Quad ref_acos(Quad x) { return ref_arc_sine(x, true); }
Quad ref_asin(Quad x) { return ref_arc_sine(x, false); }
long double true_log10(long double x) { return std::log10(x); }
long double true_log2(long double x) { return std::log2(x); }

// The ranges stay inside each domain: 700 keeps e^x below the largest double, and ARTANH stops
// short of 1, where its reference would divide by zero.
const Case kCases[] = {
    {"SIN", math_sin, ref_sin, sinl, -30, 30, false, 1, false},
    {"COS", math_cos, ref_cos, cosl, -30, 30, false, 1, false},
    // Near its poles tan magnifies the absolute error of reducing by a 64-bit pi.
    {"TAN", math_tan, ref_tan, tanl, -30, 30, false, 5, false},
    {"ATN", math_atn, ref_atan, atanl, -1e6, 1e6, true, 1, false},
    {"ASN", math_asn, ref_asin, asinl, -1, 1, false, 1, true},
    {"ACS", math_acs, ref_acos, acosl, -1, 1, false, 1, true},
    {"EXP", math_exp, ref_exp, expl, -700, 700, false, 1, false},
    {"LN", math_ln, ref_ln, logl, 1e-300, 1e300, true, 1, false},
    {"LOG10", log10_of, ref_log10, true_log10, 1e-300, 1e300, true, 1, false},
    {"LOG2", math_log2, ref_log2, true_log2, 1e-300, 1e300, true, 1, false},
    {"SINH", math_sinh, ref_sinh, sinhl, -700, 700, false, 1, false},
    {"COSH", math_cosh, ref_cosh, coshl, -700, 700, false, 1, false},
    {"TANH", math_tanh, ref_tanh, tanhl, -25, 25, false, 1, false},
    {"ARSINH", math_arsinh, ref_arsinh, asinhl, -1e100, 1e100, true, 1, true},
    {"ARCOSH", math_arcosh, ref_arcosh, acoshl, 1, 1e100, true, 1, true},
    {"ARTANH", math_artanh, ref_artanh, atanhl, -0.999999, 0.999999, false, 1, false},
    {"x^0.37", power_half, ref_power_half, true_power_half, 1e-100, 1e100, true, 1, false},
};

TEST(MathAccuracy, FunctionsAgreeWithTheirMethodInHigherPrecision) {
  // One fixed-seed generator serves the whole table, so a case added or moved changes the
  // arguments of those after it.
  std::mt19937_64 rng(7);
  std::printf("worst errors, units of the 15th significant digit\n%-8s %14s %14s\n", "function", "vs method",
              "vs true");
  for (const Case& c : kCases) {
    double worst_method = 0, worst_true = 0;
    for (int i = 0; i < 4000; i++) {
      double x = sample(rng, c);
      double ours = from_bits(c.ours(to_bits(x)));
      double error = digit_units(ours, (long double)c.method(Quad(x)));
      // Tries the roots one unit down and one up, the nearest having been tried above, and keeps
      // the smallest error.
      for (root_adjust = -1; c.uses_root && root_adjust <= 1; root_adjust += 2)
        error = std::min(error, digit_units(ours, (long double)c.method(Quad(x))));
      // The loop leaves root_adjust off zero even for functions without a root, so it must be
      // reset before the next reference is computed.
      root_adjust = 0;
      worst_method = std::max(worst_method, error);
      worst_true = std::max(worst_true, digit_units(ours, c.truth(x)));
    }
    std::printf("%-8s %14.3g %14.3g\n", c.name, worst_method, worst_true);
    // An EXPECT, not an ASSERT, so the remaining functions are still measured and printed.
    EXPECT_LE(worst_method, c.bound) << c.name;
  }
}

}  // namespace
}  // namespace qel
