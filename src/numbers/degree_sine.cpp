// Sine and cosine of angles in degrees from a table of sin(k degrees) *
// 2^31, interpolated in sixteenths of a degree.
#include "machine/dispatch.h"
#include "machine/machine.h"
#include "numbers/extended.h"
#include "numbers/functions.h"
#include "numbers/real.h"

namespace qel {

namespace {

// round(sin(k degrees) * 2^31) for k = 0 ... 90; the last entry is 2^31.
constexpr uint32_t kSineTable[91] = {
    0x00000000, 0x023BE165, 0x04779632, 0x06B2F1D2, 0x08EDC7B7, 0x0B27EB5C,
    0x0D61304E, 0x0F996A26, 0x11D06C97, 0x14060B68, 0x163A1A7E, 0x186C6DDD,
    0x1A9CD9AC, 0x1CCB3237, 0x1EF74BF3, 0x2120FB83, 0x234815BA, 0x256C6F9F,
    0x278DDE6E, 0x29AC37A0, 0x2BC750E9, 0x2DDF0040, 0x2FF31BDE, 0x32037A45,
    0x340FF242, 0x36185AEE, 0x381C8BB5, 0x3A1C5C57, 0x3C17A4E8, 0x3E0E3DDC,
    0x40000000, 0x41ECC484, 0x43D464FB, 0x45B6BB5E, 0x4793A210, 0x496AF3E2,
    0x4B3C8C12, 0x4D084651, 0x4ECDFEC7, 0x508D9211, 0x5246DD49, 0x53F9BE05,
    0x55A6125C, 0x574BB8E6, 0x58EA90C4, 0x5A82799A, 0x5C13539B, 0x5D9CFF83,
    0x5F1F5EA1, 0x609A52D3, 0x620DBE8B, 0x637984D4, 0x64DD8950, 0x6639B03B,
    0x678DDE6E, 0x68D9F964, 0x6A1DE737, 0x6B598EA3, 0x6C8CD70B, 0x6DB7A87A,
    0x6ED9EBA1, 0x6FF389DF, 0x71046D3E, 0x720C8075, 0x730BAEED, 0x7401E4C1,
    0x74EF0EBC, 0x75D31A61, 0x76ADF5E6, 0x777F903C, 0x7847D909, 0x7906C0B0,
    0x79BC384D, 0x7A6831BA, 0x7B0A9F8D, 0x7BA3751D, 0x7C32A67E, 0x7CB82885,
    0x7D33F0CA, 0x7DA5F5A5, 0x7E0E2E32, 0x7E6C9251, 0x7EC11AA5, 0x7F0BC097,
    0x7F4C7E54, 0x7F834ED0, 0x7FB02DC6, 0x7FD317B4, 0x7FEC09E3, 0x7FFB0260,
    0x80000000,
};

constexpr uint32_t kFullCircle = 5760;  // sixteenths of a degree
constexpr uint32_t kQuadrant = 1440;

// The angle in sixteenths of a degree, rounded, modulo 360 degrees.
uint32_t sixteenths(uint64_t degrees) {
  Ext t = RealToExt(degrees);
  if (t.is_zero()) return 0;
  t = ext_scale(t, 4);
  ExtRoundInt(t);
  if (t.is_zero()) return 0;
  int u = t.unbiased();
  uint32_t r;
  if (u <= 63) {
    r = uint32_t((t.sig >> (63 - u)) % kFullCircle);
  } else {  // sig * 2^(u - 63), reduced step by step
    r = uint32_t(t.sig % kFullCircle);
    for (int i = 63; i < u; i++) r = r * 2 % kFullCircle;
  }
  return t.negative() && r ? kFullCircle - r : r;
}

// sin of a angle of a sixteenths of a degree, 0 <= a < 5760.
uint64_t table_sine(uint32_t a) {
  bool negative = a >= 2 * kQuadrant;
  if (negative) a -= 2 * kQuadrant;
  if (a > kQuadrant) a = 2 * kQuadrant - a;
  uint32_t k = a / 16, step = a % 16;
  uint32_t v = kSineTable[k];
  if (step) v += (kSineTable[k + 1] - v) * step / 16;
  if (v == 0) return 0;
  // v / 2^31 as a real.
  int zeros = __builtin_clz(v);
  uint64_t m = uint64_t(v) << (21 + zeros);
  return (negative ? kRealSign : 0) | uint64_t(1023 - zeros) << 52 | (m & kRealFraction);
}

}  // namespace

uint64_t math_sin_deg(uint64_t x) { return table_sine(sixteenths(x)); }
uint64_t math_cos_deg(uint64_t x) { return table_sine((sixteenths(x) + kQuadrant) % kFullCircle); }

void op_sin_deg() { set_slot_bits(slot(), math_sin_deg(slot_bits(slot()))); }
void op_cos_deg() { set_slot_bits(slot(), math_cos_deg(slot_bits(slot()))); }

}  // namespace qel
