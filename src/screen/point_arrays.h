// Polygon points from two coordinate arrays, for the polygon opcodes.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/memory.h"
#include "screen/fills.h"

namespace qel {

// An array operand: the descriptor and the element type code of its slot.
struct ArrayOperand {
  FarPtr descriptor;
  uint8_t type;
};

// Points i = 0 .. n-1: (xs[i] + dx + origin x, ys[i] + dy + origin y) in
// 16-bit arithmetic, from the first n elements.  n outside 0..1024 raises
// 29; each array must have one dimension (8), at least n elements (20) and
// no flag or string elements (30); a real element is truncated (2 when it
// does not fit 32 bits).  xs is checked and read before ys.
std::vector<Point> ReadPointArrays(int32_t n, ArrayOperand xs, ArrayOperand ys, int32_t dx, int32_t dy);

// The most points the arrays may give.
constexpr int kMaxArrayPoints = 1024;

}  // namespace qel
