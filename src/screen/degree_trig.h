// Integer trigonometry on whole degrees for drawing: sines scaled by 32767
// from a table of 91 entries, and directions from a tangent table.  No
// floating point.
#pragma once

#include <cstdint>

namespace qel {

// S[k] = round(32767 sin k), k = 0..90 (S[3] = 1716); T[k] = floor(32767
// tan k), k = 0..45 (T[45] = 32767).
extern const int16_t kSineTable[91];
extern const int16_t kTangentTable[46];

// r sin a and r cos a, a in degrees (any value), truncated towards zero;
// rounded to nearest (halves away from zero) when `rounded`, as arc points
// are.
int32_t SinDeg(int32_t a, int32_t r, bool rounded = false);
inline int32_t CosDeg(int32_t a, int32_t r, bool rounded = false) { return SinDeg(a + 90, r, rounded); }

// The direction from point 1 to point 2 in whole degrees 0..359,
// counter-clockwise from the positive x axis with y up the screen.
int AngleDeg(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace qel
