/*
 * Looks up sines and tangents in integer tables and covers the full circle by symmetry: SinDeg
 * folds the angle into 0 to 90 degrees, and AngleDeg finds an angle of at most 45 degrees and
 * mirrors it into place.
 */
#include "screen/degree_trig.h"

#include <cstdlib>

namespace qel {

const int16_t kSineTable[91] = {
    0,     572,   1144,  1716,  2286,  2856,  3425,  3993,  4560,  5126,  5690,  6252,  6813,  7371,
    7927,  8481,  9032,  9580,  10126, 10668, 11207, 11743, 12275, 12803, 13328, 13848, 14364, 14876,
    15383, 15886, 16383, 16876, 17364, 17846, 18323, 18794, 19260, 19720, 20173, 20621, 21062, 21497,
    21925, 22347, 22762, 23170, 23571, 23964, 24351, 24730, 25101, 25465, 25821, 26169, 26509, 26841,
    27165, 27481, 27788, 28087, 28377, 28659, 28932, 29196, 29451, 29697, 29934, 30162, 30381, 30591,
    30791, 30982, 31163, 31335, 31498, 31650, 31794, 31927, 32051, 32165, 32269, 32364, 32448, 32523,
    32587, 32642, 32687, 32722, 32747, 32762, 32767};

const int16_t kTangentTable[46] = {
    0,     571,   1144,  1717,  2291,  2866,  3443,  4023,  4605,  5189,  5777,  6369,
    6964,  7564,  8169,  8779,  9395,  10017, 10646, 11282, 11926, 12578, 13238, 13908,
    14588, 15279, 15981, 16695, 17422, 18163, 18918, 19688, 20475, 21279, 22101, 22943,
    23806, 24691, 25600, 26534, 27494, 28483, 29503, 30555, 31642, 32767};

int32_t SinDeg(int32_t a, int32_t r, bool rounded) {
  a %= 360;
  if (a < 0) a += 360;
  // 210 degrees reads -S[30], and 300 reads -S[60].
  int32_t s = a <= 90 ? kSineTable[a] : a <= 180 ? kSineTable[180 - a] : a <= 270 ? -kSineTable[a - 180] : -kSineTable[360 - a];
  int64_t p = int64_t(s) * r;
  // For a 30 and r 100, 16383 * 100 / 32767 truncates to 49, while rounding gives 50.
  if (!rounded) return int32_t(p / 32767);
  int64_t q = (std::llabs(p) + 16383) / 32767;  // the sign after rounding, so figures stay symmetric
  return int32_t(p < 0 ? -q : q);
}

int AngleDeg(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int64_t dx = int64_t(x2) - x1, dy = int64_t(y1) - y2;
  int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  int base = 45;
  if (ax != ay) {
    // Smaller over larger keeps the ratio within the table, and the divisor is not 0 because ax
    // and ay differ. For dx 10 and dy 20 it is 16383, so base is 26 and then 64.
    int64_t ratio = 32767 * (ax < ay ? ax : ay) / (ax < ay ? ay : ax);
    base = 0;
    while (base < 45 && kTangentTable[base + 1] <= ratio) base++;
    if (ay > ax) base = 90 - base;
  }
  if (dy >= 0) return dx >= 0 ? base : 180 - base;
  // The modulo turns 360 into 0 when a slightly falling line has base 0.
  return dx < 0 ? 180 + base : (360 - base) % 360;
}

}  // namespace qel
