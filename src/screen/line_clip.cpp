#include <utility>

#include "screen/line_drawing.h"

namespace qel {

namespace {

constexpr int kLowestCoordinate = -7936, kHighestCoordinate = 8191;
bool out_of_range(int v) { return v < kLowestCoordinate || v > kHighestCoordinate; }

// Cohen-Sutherland outcode: 1 left, 2 above, 4 right, 8 below.
int outcode(int32_t x, int32_t y, const Rect& c) {
  return (x < c.x1 ? 1 : 0) | (y < c.y1 ? 2 : 0) | (x > c.x2 ? 4 : 0) | (y > c.y2 ? 8 : 0);
}

// The other coordinate where the line through (a, b) and (oa, ob) meets
// the edge a = edge (64-bit products: the x8 coordinates need 17 bits).
int32_t crossing(int32_t a, int32_t b, int32_t oa, int32_t ob, int32_t edge) {
  if (oa == a) return b;
  return int32_t(b + int64_t(edge - a) * (ob - b) / (oa - a));
}

// Back from x8: halves round up.
int from8(int32_t v) { return (v >> 3) + ((v >> 2) & 1); }

}  // namespace

bool ClipLine(int x1, int y1, int x2, int y2, ClippedLine& line) {
  if (out_of_range(x1) || out_of_range(y1) || out_of_range(x2) || out_of_range(y2)) return false;
  const Rect& c = screen.clipRect8;
  int32_t ax = x1 * 8, ay = y1 * 8, bx = x2 * 8, by = y2 * 8;
  bool swapped = false;
  // Each round puts one end on an edge; a few rounds always settle it.
  for (int round = 0;; round++) {
    int ca = outcode(ax, ay, c), cb = outcode(bx, by, c);
    if (!(ca | cb)) break;
    if ((ca & cb) || round == 8) return false;
    if (!cb) {  // the end that moves is always b
      std::swap(ax, bx), std::swap(ay, by), std::swap(ca, cb);
      swapped = !swapped;
    }
    if (cb & 1) by = crossing(bx, by, ax, ay, c.x1), bx = c.x1;
    else if (cb & 2) bx = crossing(by, bx, ay, ax, c.y1), by = c.y1;
    else if (cb & 4) by = crossing(bx, by, ax, ay, c.x2), bx = c.x2;
    else bx = crossing(by, bx, ay, ax, c.y2), by = c.y2;
  }
  if (swapped) std::swap(ax, bx), std::swap(ay, by);
  line = ClippedLine{from8(ax), from8(ay), from8(bx), from8(by), screen.omitLastPixel};
  if (line.x2 != x2 || line.y2 != y2) line.omit_last = false;
  return true;
}

}  // namespace qel
