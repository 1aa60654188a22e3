// Square root, powers, exponential and logarithms, circular and hyperbolic
// functions and their inverses, in the extended format.  The reductions
// and approximations are those of Cody and Waite's manual of elementary
// functions; the coefficients are their values for about 60 bits.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "numbers/extended.h"
#include "numbers/functions.h"
#include "numbers/real.h"

namespace qel {

namespace {

// Constants, each the nearest extended value.
constexpr Ext kExtHalf{0x8000000000000000, 0x3FFE};
constexpr Ext kExtPi{0xC90FDAA22168C235, 0x4000};
constexpr Ext kExtHalfPi{0xC90FDAA22168C235, 0x3FFF};
constexpr Ext kExtQuarterPi{0xC90FDAA22168C235, 0x3FFE};
constexpr Ext kExtSixthPi{0x860A91C16B9B2C23, 0x3FFE};
constexpr Ext kExtThirdPi{0x860A91C16B9B2C23, 0x3FFF};
constexpr Ext kExtInvPi{0xA2F9836E4E44152A, 0x3FFD};
constexpr Ext kExtLog10E{0xDE5BD8A937287195, 0x3FFD};
constexpr Ext kExtLog2E{0xB8AA3B295C17F0BC, 0x3FFF};
constexpr Ext kExtLn2High{0xB180000000000000, 0x3FFE};
constexpr Ext kExtLn2Low{0xDE8082E30865435C, 0xBFF2};
constexpr Ext kExtSqrtHalf{0xB504F333F9DE6484, 0x3FFE};
constexpr Ext kExtTwoMinusSqrt3{0x8930A2F4F66AB187, 0x3FFD};
constexpr Ext kExtSqrt3{0xDDB3D742C265539E, 0x3FFF};
constexpr Ext kExtSqrt3Minus1{0xBB67AE8584CAA73C, 0x3FFE};
constexpr Ext kExtDegPerRad{0xE52EE0D31E0FBDC3, 0x4004};
constexpr Ext kExtRadPerDeg{0x8EFA351294E9C8AE, 0x3FF9};
constexpr Ext kExtTanhBig{0x95B84438F2986BFB, 0x4003};
constexpr Ext kExtHalfLn3{0x8C9F53D5681854BB, 0x3FFE};

// Coefficients, lowest power first.
constexpr Ext kAsinP[] = {
    {0xDAF2AD41D05311C1, 0xC003},  // -2.7368494524164255989e+1
    {0xE4D539B056A451AB, 0x4004},  // 5.7208227877891731399e+1
    {0x9EC1654D36D4F81D, 0xC004},  // -3.9688862997504877329e+1
    {0xA270BB2761C93957, 0x4002},  // 1.0152522233806463645e+1
    {0xB25DEDAF30F3242B, 0xBFFE},  // -6.9674573447350646405e-1
};
constexpr Ext kAsinQ[] = {
    {0xA43601F15C3E6196, 0xC006},  // -1.6421096714498560795e+2
    {0xD0927880F5C21709, 0x4007},  // 4.1714430248260412551e+2
    {0xBEEE77E2B5423CF1, 0xC007},  // -3.8186303361750149279e+2
    {0x96F3E4B2C8E37CBC, 0x4006},  // 1.5095270841030604719e+2
    {0xBE974377CC30F9E6, 0xC003},  // -2.3823859153670238830e+1
};
constexpr Ext kAtanP[] = {
    {0xDB05328830E70EB5, 0xC002},  // -1.3688768894191926930e+1
    {0xA40BFDCF15E65690, 0xC003},  // -2.0505855195861651979e+1
    {0x87E9FAE46B531A28, 0xC002},  // -8.4946240351320683529e+0
    {0xD66BD6CD8C3DE933, 0xBFFE},  // -8.3758299368150059271e-1
};
constexpr Ext kAtanQ[] = {
    {0xA443E5E624AD4B8F, 0x4004},  // 4.1066306682575781258e+1
    {0xAC5090205B6D243A, 0x4005},  // 8.6157349597130242505e+1
    {0xEE5051906D1EB4E5, 0x4004},  // 5.9578436142597344456e+1
    {0xF0624F0A56388311, 0x4002},  // 1.5024001160028576122e+1
};
constexpr Ext kExpP[] = {
    {0xFFFFFFFFFFFFFDFB, 0x3FFC},  // 2.4999999999999999299e-1
    {0xE387237D9FB6FC77, 0x3FF7},  // 6.9436000151179285198e-3
    {0x8A95237AC6E0E189, 0x3FEF},  // 1.6520330026827913000e-5
};
constexpr Ext kExpQ[] = {
    {0x8000000000000000, 0x3FFE},  // 5.0e-1
    {0xE38C738A128D951D, 0x3FFA},  // 5.5553866696900118799e-2
    {0x81FCCB7EF1C04AAA, 0x3FF4},  // 4.9586288490544129396e-4
};
constexpr Ext kLnA[] = {
    {0x803FF8959DACD226, 0xC005},  // -6.4124943423745581136e+1
    {0x83125100B57F6509, 0x4003},  // 1.6383943563021534222e+1
    {0xCA20AD9AB5E946E8, 0xBFFE},  // -7.8956112887491257260e-1
};
constexpr Ext kLnB[] = {
    {0xC05FF4E06C83BB94, 0xC008},  // -7.6949932108494879768e+2
    {0x9C041FD0A933EF5F, 0x4007},  // 3.1203222091924532841e+2
    {0x8EAC025B3E7076BA, 0xC004},  // -3.5667977739034646169e+1
};
constexpr Ext kSinhP[] = {
    {0xABC89AB299A0C6A5, 0xC011},  // -3.5181283430177117876e+5
    {0xB4AE15B4A0A47DD3, 0xC00C},  // -1.1563521196851768269e+4
    {0xA3C20B1C2DF25344, 0xC006},  // -1.6375798202630751371e+2
    {0xCA273DC37E40D68A, 0xBFFE},  // -7.8966127417357099476e-1
};
constexpr Ext kSinhQ[] = {
    {0x80D67405F33895DE, 0xC014},  // -2.1108770058106271240e+6
    {0x8D42B91DB2F63791, 0x400E},  // 3.6162723109421836458e+4
    {0x8ADE1C0E4BFF901F, 0xC007},  // -2.7773523119650701660e+2
};
constexpr Ext kTanhP[] = {
    {0xC9AD2E4DF0F0C38E, 0xC009},  // -1.6134119023996228053e+3
    {0xC673AD0DD2E66362, 0xC005},  // -9.9225929672236083304e+1
    {0xF6E14677DD3BF406, 0xBFFE},  // -9.6437492777225469786e-1
};
constexpr Ext kTanhQ[] = {
    {0x9741E2BA74B496A3, 0x400B},  // 4.8402357071988688673e+3
    {0x8B9C5A680F8795EE, 0x400A},  // 2.2337720718962312918e+3
    {0xE17D4F0F5FBFD3EF, 0x4005},  // 1.1274474380534949335e+2
};
constexpr Ext kSinR[] = {
    {0xAAAAAAAAAAA2C51E, 0xBFFC},  // -1.6666666666665965301e-1
    {0x88888888847E4AAD, 0x3FF8},  // 8.3333333332759213897e-3
    {0xD00D00CCE039366B, 0xBFF2},  // -1.9841269823222506799e-4
    {0xB8EF1BEF28179BCC, 0x3FEC},  // 2.7557316421292645699e-6
    {0xD731A58C05FED4C2, 0xBFE5},  // -2.5051870883470576000e-8
    {0xB072AABCAE969EBD, 0x3FDE},  // 1.6047844632381690001e-10
    {0xCF7738FC8D977AE5, 0xBFD6},  // -7.3706627750711417400e-13
};
constexpr Ext kTanP[] = {
    {0x835CBDF81B244FEC, 0xBFFC},  // -1.2828347040957438469e-1
    {0xB7E37F14C153D542, 0x3FF6},  // 2.8059182411699889059e-3
    {0xFB1BEF53E05961C4, 0xBFED},  // -7.4836349666120651483e-6
};
constexpr Ext kTanQ[] = {
    {0x8000000000000000, 0x3FFF},  // 1.0
    {0xEC5909A6B83B3A33, 0xBFFD},  // -4.6161680374290488398e-1
    {0xBF3DB46CD2AF9748, 0x3FF9},  // 2.3344852822068728020e-2
    {0xDA92D886850B4318, 0xBFF2},  // -2.0844804422038709480e-4
};


// Below this magnitude the series terms vanish beside the argument.
constexpr int kTinyExponent = -32;

// c[0] + c[1] x + ... + c[n-1] x^(n-1), by Horner's rule.
template <int N>
Ext polynomial(const Ext (&c)[N], const Ext& x) {
  Ext sum = c[N - 1];
  for (int i = N - 2; i >= 0; i--) sum = ext_add(ext_mul(sum, x), c[i]);
  return sum;
}
// c[0] + c[1] x + ... + x^N: a polynomial with leading coefficient 1.
template <int N>
Ext monic(const Ext (&c)[N], const Ext& x) {
  Ext sum = ext_add(x, c[N - 1]);
  for (int i = N - 2; i >= 0; i--) sum = ext_add(ext_mul(sum, x), c[i]);
  return sum;
}

bool is_odd_integer(const Ext& n) {
  int u = n.unbiased();
  return !n.is_zero() && u >= 0 && u <= 63 && ((n.sig >> (63 - u)) & 1);
}

inline Ext with_sign(Ext x, bool negative) { return negative ? ext_neg(x) : x; }

// f + f * R, the form every approximation ends in.
inline Ext plus_times(const Ext& f, const Ext& r) { return ext_add(f, ext_mul(f, r)); }

// sin f for |f| <= pi/2.
Ext sine_series(const Ext& f) {
  if (f.unbiased() < kTinyExponent) return f;
  Ext g = ext_mul(f, f);
  return plus_times(f, ext_mul(polynomial(kSinR, g), g));
}

// x - n pi with n = x / pi rounded, and whether n is odd.  Arguments of
// 2^64 pi and more have lost every fraction digit: they reduce to 0.
Ext reduce_by_pi(const Ext& x, bool* odd) {
  Ext n = ext_mul(x, kExtInvPi);
  ExtRoundInt(n);
  *odd = is_odd_integer(n);
  if (n.unbiased() >= 63) return kExtZero;
  return ext_sub(x, ext_mul(n, kExtPi));
}

Ext tangent(const Ext& x) {
  bool odd;
  Ext f = reduce_by_pi(x, &odd);
  bool invert = ext_compare(ext_abs(f), kExtQuarterPi) > 0;
  if (invert) f = f.negative() ? ext_add(f, kExtHalfPi) : ext_sub(f, kExtHalfPi);
  Ext num = f, den = kExtOne;
  if (f.unbiased() >= kTinyExponent) {
    Ext g = ext_mul(f, f);
    num = plus_times(f, ext_mul(polynomial(kTanP, g), g));
    den = polynomial(kTanQ, g);
  }
  if (!invert) return ext_div(num, den);
  if (num.is_zero()) raise(kErrOverflow);
  return ext_neg(ext_div(den, num));
}

// asin (acos = false) or acos of x, for |x| <= 1 (beyond, values are
// meaningless but finite).
Ext arc_sine(const Ext& x, bool acos) {
  Ext y = ext_abs(x);
  bool large = ext_compare(y, kExtHalf) > 0;
  Ext g;
  if (large) {
    g = ext_scale(ext_sub(kExtOne, y), -1);
    Ext root = ext_abs(g);
    ExtSqrt(root);
    y = ext_neg(ext_scale(root, 1));
  } else {
    g = ext_mul(y, y);
  }
  Ext r = y;
  if (y.unbiased() >= kTinyExponent || large) {
    Ext ratio = ext_div(ext_mul(g, polynomial(kAsinP, g)), monic(kAsinQ, g));
    r = plus_times(y, ratio);
  }
  // With a(0) = 0, a(1) = pi/4, b(0) = pi/2, b(1) = pi/4.
  bool i = acos ? !large : large;
  const Ext& a = i ? kExtQuarterPi : kExtZero;
  const Ext& b = i ? kExtQuarterPi : kExtHalfPi;
  if (!acos) return with_sign(ext_add(ext_add(a, r), a), x.negative());
  if (x.negative()) return ext_add(ext_add(b, r), b);
  return ext_add(ext_sub(a, r), a);
}

Ext sinh_series(const Ext& x) {
  if (x.unbiased() < kTinyExponent) return x;
  Ext g = ext_mul(x, x);
  return plus_times(x, ext_div(ext_mul(g, polynomial(kSinhP, g)), monic(kSinhQ, g)));
}

Ext tanh_ext(const Ext& x) {
  Ext f = ext_abs(x);
  Ext r;
  if (ext_compare(f, kExtTanhBig) > 0) {
    r = kExtOne;
  } else if (ext_compare(f, kExtHalfLn3) > 0) {
    r = ext_sub(kExtHalf, ext_div(kExtOne, ext_add(ext_exp(ext_scale(f, 1)), kExtOne)));
    r = ext_add(r, r);
  } else if (f.unbiased() < kTinyExponent) {
    r = f;
  } else {
    Ext g = ext_mul(f, f);
    r = plus_times(f, ext_div(ext_mul(g, polynomial(kTanhP, g)), monic(kTanhQ, g)));
  }
  return with_sign(r, x.negative());
}

// ln(|x| + sqrt(x^2 + s)) with s = +1 or -1.
Ext log_of_sum_with_root(const Ext& x, const Ext& s) {
  Ext y = ext_abs(x);
  Ext root = ext_add(ext_mul(y, y), s);
  ExtSqrt(root);
  return ext_ln(ext_add(y, root));
}

bool real_is_integral(uint64_t x) { return real_frac(x & ~kRealSign) == 0; }

// Converts back, applying the error of the result's range.
inline uint64_t to_real(const Ext& x) { return ExtToReal(x); }

[[noreturn]] void range_error() { raise(kErrRange); }

}  // namespace

Ext ext_sin(const Ext& x) {
  bool odd;
  Ext r = sine_series(reduce_by_pi(x, &odd));
  return odd ? ext_neg(r) : r;
}

Ext ext_exp(const Ext& x) {
  if (x.is_zero()) return kExtOne;
  if (x.unbiased() >= 14) raise(kErrOverflow);  // far beyond the real range either way
  Ext n = ext_mul(x, kExtLog2E);
  ExtRoundInt(n);
  Ext g = ext_sub(ext_sub(x, ext_mul(n, kExtLn2High)), ext_mul(n, kExtLn2Low));
  Ext z = ext_mul(g, g);
  Ext gp = ext_mul(g, polynomial(kExpP, z));
  Ext r = ext_add(kExtHalf, ext_div(gp, ext_sub(polynomial(kExpQ, z), gp)));
  return ext_scale(r, ExtToInt32(n) + 1);
}

Ext ext_ln(const Ext& x) {
  int n = x.exponent() - 16382;
  Ext f{x.sig, 16382};  // x = f * 2^n, f in [0.5, 1)
  Ext num, den;
  if (ext_compare(f, kExtSqrtHalf) > 0) {
    num = ext_sub(ext_sub(f, kExtHalf), kExtHalf);
    den = ext_add(ext_mul(f, kExtHalf), kExtHalf);
  } else {
    n--;
    num = ext_sub(f, kExtHalf);
    den = ext_add(ext_mul(num, kExtHalf), kExtHalf);
  }
  Ext z = ext_div(num, den);
  Ext w = ext_mul(z, z);
  Ext r = plus_times(z, ext_div(ext_mul(w, polynomial(kLnA, w)), monic(kLnB, w)));
  Ext xn = Int32ToExt(n);
  return ext_add(ext_add(ext_mul(xn, kExtLn2Low), r), ext_mul(xn, kExtLn2High));
}

Ext ext_atan(const Ext& x) {
  Ext f = ext_abs(x);
  int n = 0;
  if (ext_compare(f, kExtOne) > 0) {
    f = ext_div(kExtOne, f);
    n = 2;
  }
  if (ext_compare(f, kExtTwoMinusSqrt3) > 0) {
    Ext num = ext_add(ext_sub(ext_sub(ext_mul(kExtSqrt3Minus1, f), kExtHalf), kExtHalf), f);
    f = ext_div(num, ext_add(kExtSqrt3, f));
    n++;
  }
  Ext r = f;
  if (f.unbiased() >= kTinyExponent) {
    Ext g = ext_mul(f, f);
    r = plus_times(f, ext_div(ext_mul(g, polynomial(kAtanP, g)), monic(kAtanQ, g)));
  }
  if (n > 1) r = ext_neg(r);
  static const Ext offsets[4] = {kExtZero, kExtSixthPi, kExtHalfPi, kExtThirdPi};
  return with_sign(ext_add(r, offsets[n]), x.negative());
}

// x^n: square and multiply along the bits of |n|, then invert for n < 0.
Ext ext_power_int(const Ext& x, int32_t n) {
  if (n == 0) return kExtOne;
  if (x.is_zero()) {
    if (n < 0) range_error();
    return kExtZero;
  }
  uint32_t m = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  Ext r = x;
  for (int bit = 30 - __builtin_clz(m); bit >= 0; bit--) {
    r = ext_mul(r, r);
    if ((m >> bit) & 1) r = ext_mul(r, x);
  }
  return n < 0 ? ext_div(kExtOne, r) : r;
}

uint64_t math_sqr(uint64_t x) {
  if (real_is_zero(x)) return 0;
  if (real_is_negative(x)) raise(kErrNegativeRoot);
  Ext v = RealToExt(x);
  ExtSqrt(v);
  return to_real(v);
}

uint64_t math_square(uint64_t x) {
  Ext v = RealToExt(x);
  return to_real(ext_mul(v, v));
}

uint64_t math_power(uint64_t x, uint64_t y) {
  if (real_is_zero(y)) return kRealOne;
  if (real_is_zero(x)) {
    if (real_is_negative(y)) range_error();
    return 0;
  }
  bool integral = real_is_integral(y);
  if (real_is_negative(x) && !integral) range_error();
  if (integral && real_exponent(y) < 1023 + 31) return to_real(ext_power_int(RealToExt(x), real_to_int(y)));
  Ext r = ext_exp(ext_mul(RealToExt(y), ext_ln(ext_abs(RealToExt(x)))));
  // A negative x has an integral exponent here, 2^31 or more: odd ones
  // below 2^53 keep the negative sign.
  bool odd = false;
  if (real_is_negative(x) && real_exponent(y) < 1075) odd = (real_significand(y) >> (1075 - real_exponent(y))) & 1;
  return to_real(with_sign(r, odd));
}

uint64_t math_power_int(uint64_t x, int32_t n) { return to_real(ext_power_int(RealToExt(x), n)); }

uint64_t math_exp(uint64_t x) { return to_real(ext_exp(RealToExt(x))); }

uint64_t math_ln(uint64_t x) {
  if (real_is_zero(x) || real_is_negative(x)) range_error();
  return to_real(ext_ln(RealToExt(x)));
}
uint64_t math_log10(uint64_t x) {
  if (real_is_zero(x) || real_is_negative(x)) range_error();
  return to_real(ext_mul(ext_ln(RealToExt(x)), kExtLog10E));
}
uint64_t math_log2(uint64_t x) {
  if (real_is_zero(x) || real_is_negative(x)) range_error();
  return to_real(ext_mul(ext_ln(RealToExt(x)), kExtLog2E));
}

uint64_t math_sin(uint64_t x) { return to_real(ext_sin(RealToExt(x))); }
// The cosine is the sine of x + pi/2.
uint64_t math_cos(uint64_t x) { return to_real(ext_sin(ext_add(RealToExt(x), kExtHalfPi))); }
uint64_t math_tan(uint64_t x) { return to_real(tangent(RealToExt(x))); }
uint64_t math_atn(uint64_t x) { return to_real(ext_atan(RealToExt(x))); }
uint64_t math_asn(uint64_t x) { return to_real(arc_sine(RealToExt(x), false)); }
uint64_t math_acs(uint64_t x) { return to_real(arc_sine(RealToExt(x), true)); }

uint64_t math_sinh(uint64_t x) {
  Ext v = RealToExt(x);
  if (ext_compare(ext_abs(v), kExtOne) <= 0) return to_real(sinh_series(v));
  Ext z = ext_exp(ext_abs(v));
  Ext r = ext_scale(ext_sub(z, ext_div(kExtOne, z)), -1);
  return to_real(with_sign(r, v.negative()));
}
uint64_t math_cosh(uint64_t x) {
  Ext z = ext_exp(ext_abs(RealToExt(x)));
  return to_real(ext_scale(ext_add(z, ext_div(kExtOne, z)), -1));
}
uint64_t math_tanh(uint64_t x) { return to_real(tanh_ext(RealToExt(x))); }

// ln(x + sqrt(x^2 + 1)), on |x| with the sign put back: for large negative
// x the sum itself would cancel to nothing.
uint64_t math_arsinh(uint64_t x) {
  Ext v = RealToExt(x);
  return to_real(with_sign(log_of_sum_with_root(v, kExtOne), v.negative()));
}
uint64_t math_arcosh(uint64_t x) {
  Ext v = RealToExt(x);
  if (real_is_negative(x) || ext_compare(v, kExtOne) < 0) range_error();
  return to_real(log_of_sum_with_root(v, ext_neg(kExtOne)));
}
// ln((1 + x) / (1 - x)) / 2.
uint64_t math_artanh(uint64_t x) {
  Ext v = RealToExt(x);
  if (ext_compare(ext_abs(v), kExtOne) >= 0) range_error();
  if (v.is_zero()) return 0;
  Ext q = ext_div(ext_add(kExtOne, v), ext_sub(kExtOne, v));
  return to_real(ext_scale(ext_ln(q), -1));
}

uint64_t math_deg(uint64_t x) { return to_real(ext_mul(RealToExt(x), kExtDegPerRad)); }
uint64_t math_rad(uint64_t x) { return to_real(ext_mul(RealToExt(x), kExtRadPerDeg)); }

// Opcodes: each replaces the top slot (x ^ y and x ^ n the top two).
#define REAL_FUNCTION(op, fn) \
  void op() { set_slot_bits(slot(), fn(slot_bits(slot()))); }
REAL_FUNCTION(op_sqr, math_sqr)
REAL_FUNCTION(op_square, math_square)
REAL_FUNCTION(op_exp, math_exp)
REAL_FUNCTION(op_ln, math_ln)
REAL_FUNCTION(op_log10, math_log10)
REAL_FUNCTION(op_log2, math_log2)
REAL_FUNCTION(op_sin, math_sin)
REAL_FUNCTION(op_cos, math_cos)
REAL_FUNCTION(op_tan, math_tan)
REAL_FUNCTION(op_atn, math_atn)
REAL_FUNCTION(op_asn, math_asn)
REAL_FUNCTION(op_acs, math_acs)
REAL_FUNCTION(op_sinh, math_sinh)
REAL_FUNCTION(op_cosh, math_cosh)
REAL_FUNCTION(op_tanh, math_tanh)
REAL_FUNCTION(op_arsinh, math_arsinh)
REAL_FUNCTION(op_arcosh, math_arcosh)
REAL_FUNCTION(op_artanh, math_artanh)
REAL_FUNCTION(op_deg, math_deg)
REAL_FUNCTION(op_rad, math_rad)
#undef REAL_FUNCTION

void op_power() {
  uint64_t y = pop_bits();
  set_slot_bits(slot(), math_power(slot_bits(slot()), y));
}
void op_power_int() {
  int32_t n = pop_int();
  set_slot_bits(slot(), math_power_int(slot_bits(slot()), n));
}

}  // namespace qel
