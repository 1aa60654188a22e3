// Polylines: thin ones segment by segment through DrawLine, wide ones as
// filled quadrilaterals with joins between segments and caps at the ends,
// all in the fill pattern.
#include <vector>

#include "screen/degree_trig.h"
#include "screen/figures.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

void thin_segment(Point a, Point b, bool omit_end) {
  screen.omitLastPixel = omit_end;
  screen.driver.DrawLine(a.x, a.y, b.x, b.y);
  screen.omitLastPixel = false;
}

void thin_polyline(std::span<const Point> p) {
  size_t last = p.size() - 1;
  for (size_t i = 0; i < last; i++) thin_segment(p[i], p[i + 1], i + 1 < last || p[last] == p[0]);
}

// The offset from a point to a wide line's edge at direction a (a segment's
// angle + 90), half width h; equal halves are made unequal by one.
Point edge_offset(int a, int32_t h) {
  int32_t ex = CosDeg(a, h), ey = SinDeg(a, h);
  if (ex == ey) ex += ex >= 0 ? 1 : -1;
  return {ex, ey};
}

// The quadrilateral from a to b, widened by the offset e on both sides.
void fill_band(Point a, Point b, Point e) {
  const Point quad[5] = {{a.x - e.x, a.y + e.y}, {b.x - e.x, b.y + e.y}, {b.x + e.x, b.y - e.y}, {a.x + e.x, a.y - e.y},
                         {a.x - e.x, a.y + e.y}};
  FillPolygon(quad);
}

// The point at distance r from v in direction a (y up the screen).
Point toward(Point v, int a, int32_t r) { return {v.x + CosDeg(a, r), v.y - SinDeg(a, r)}; }

void round_dot(Point v, int32_t h) { FillEllipse(v.x, v.y, h - 1, h - 1); }

// The join at v between a segment of angle prev and one of angle next.
void join(Point v, int prev, int next, int32_t h) {
  int turn = ((next - prev) % 360 + 540) % 360 - 180;
  int half = (turn <= 0 ? turn + 180 : 180 - turn) / 2;
  if (half == 0) return;
  int side = turn <= 0 ? 90 : -90;
  Point a = toward(v, prev + side, h), b = toward(v, next + side, h);
  int kind = screen.lineJoin & 3;
  if (kind == kJoinBevel) {
    const Point bevel[4] = {v, a, b, v};
    FillPolygon(bevel);
  } else if (kind == kJoinMiter) {
    int bisector = (prev + next) / 2 + 90 - (prev < next ? 180 : 0);
    Point m = toward(v, bisector, h * 32767 / kSineTable[half]);
    const Point miter[5] = {v, a, m, b, v};
    FillPolygon(miter);
  } else {
    round_dot(v, h);
  }
}

// The cap at end point e of a line leaving it in direction a.
void cap(Point e, int a, int32_t h) {
  if (screen.lineCap == kCapNone) return;
  if (screen.lineCap == kCapRound) return round_dot(e, h);
  fill_band(e, toward(e, a, h), edge_offset(a + 90, h));
}

void wide_polyline(std::span<const Point> p, int32_t h) {
  size_t segments = p.size() - 1;
  std::vector<int> angle(segments);
  for (size_t i = 0; i < segments; i++) {
    angle[i] = AngleDeg(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    fill_band(p[i], p[i + 1], edge_offset(angle[i] + 90, h));
    if (i > 0) join(p[i], angle[i - 1], angle[i], h);
  }
  if (p.back() == p.front()) {
    join(p.front(), angle.back(), angle.front(), h);
  } else {
    cap(p.front(), angle.front() + 180, h);
    cap(p.back(), angle.back(), h);
  }
}

}  // namespace

void DrawPolyline(std::span<const Point> points) {
  if (points.size() < 2) return;
  if (screen.lineWidth > 1) wide_polyline(points, (int32_t(screen.lineWidth) + 1) / 2);
  else thin_polyline(points);
}

void DrawLineOmittingEnd(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { thin_segment({x1, y1}, {x2, y2}, true); }

}  // namespace qel
