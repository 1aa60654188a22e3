// Bezier curves: halved (de Casteljau) in fixed point with 4 fractional
// bits until a piece is flat, each flat piece a thin line.
#include <cstdlib>

#include "screen/figures.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

struct Fixed {
  int64_t x, y;
};
Fixed half_way(Fixed a, Fixed b) { return {(a.x + b.x) >> 1, (a.y + b.y) >> 1}; }
int64_t cross(Fixed o, Fixed a, Fixed b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

constexpr int64_t kFlat = 2048;
// Pieces halve their extent every level, so flatness comes long before;
// the bound keeps a degenerate piece from going on.
constexpr int kMaxDepth = 18;

struct Pen {
  Fixed at;
  void line_to(Fixed p) {
    screen.driver.DrawLine(int(at.x >> 4), int(at.y >> 4), int(p.x >> 4), int(p.y >> 4));
    at = p;
  }
};

void subdivide(Pen& pen, Fixed p0, Fixed p1, Fixed p2, Fixed p3, int depth) {
  if (std::llabs(cross(p0, p1, p2)) + std::llabs(cross(p0, p3, p2)) < kFlat || depth == kMaxDepth) {
    pen.line_to(p3);
    return;
  }
  Fixed a = half_way(p0, p1), b = half_way(p1, p2), c = half_way(p2, p3);
  Fixed ab = half_way(a, b), bc = half_way(b, c), mid = half_way(ab, bc);
  subdivide(pen, p0, a, ab, mid, depth + 1);
  subdivide(pen, mid, bc, c, p3, depth + 1);
}

Fixed fixed(Point p) { return {int64_t(p.x) * 16, int64_t(p.y) * 16}; }

}  // namespace

void DrawCurve(const Point (&p)[4]) {
  Pen pen{fixed(p[0])};
  subdivide(pen, fixed(p[0]), fixed(p[1]), fixed(p[2]), fixed(p[3]), 0);
}

}  // namespace qel
