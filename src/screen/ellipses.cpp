// Arcs, ellipses, pies and rounded boxes: polygons with a vertex per
// degree, drawn as polylines or filled; and the filled ellipse of spans
// that round joins and caps use.
#include <algorithm>
#include <cstdlib>

#include "screen/degree_trig.h"
#include "screen/draw_scope.h"
#include "screen/figures.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

// floor(sqrt(v)), v >= 0, without floating point.
int64_t isqrt(int64_t v) {
  int64_t r = 0;
  for (int64_t bit = int64_t(1) << 62; bit; bit >>= 2) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
  }
  return r;
}

}  // namespace

bool ArcPoints(PointList& list, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t k) {
  bool stored = false;
  for (int32_t i = 0; i <= k + 1; i++) {
    Point p{cx + CosDeg(start + i, rx, true), cy - SinDeg(start + i, ry, true)};
    stored = list.empty() || !(p == list.back());
    if (stored) list.push_back(p);
  }
  return stored;
}

// Row by row: the half width at dy is the largest x with
// x^2 ry^2 + dy^2 rx^2 <= rx^2 (ry^2 + ry), so a circle keeps the points
// with x^2 + y^2 <= r^2 + r.  Only rows inside the clip rectangle are
// computed, and each span is clipped.
void FillEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
  rx = std::abs(rx), ry = std::abs(ry);
  const Rect& c = screen.clipRect;
  int64_t rx2 = int64_t(rx) * rx, ry2 = int64_t(ry) * ry;
  for (int32_t y = std::max(int32_t(c.y1), cy - ry); y <= std::min(int32_t(c.y2), cy + ry); y++) {
    int64_t dy = y - cy;
    int64_t half = ry == 0 ? rx : isqrt(rx2 * (ry2 + ry - dy * dy) / ry2);
    int64_t x1 = std::max<int64_t>(cx - half, c.x1), x2 = std::min<int64_t>(cx + half, c.x2);
    if (x1 <= x2) screen.driver.DrawSpan(int(x1), int(x2), y, screen.fillPattern[y & 7]);
  }
}

// An arc of more than a turn draws one full turn and the rest: further
// turns would only draw the same segments, joins and ends again, and a
// wide arc over 65535 degrees would cost 175 times one over 375.
void DrawArc(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t end) {
  int32_t k = std::abs(end - start);
  if (k >= 360) k = 360 + k % 360;
  PointList points;
  if (ArcPoints(points, cx, cy, rx, ry, start, k)) points.pop_back();
  DrawPolyline(points);
}

void DrawEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
  PointList points;
  ArcPoints(points, cx, cy, rx, ry, 0, 359);
  DrawPolyline(points);
}

namespace {

// The polygon centre, arcs points from start over k + 1 degrees, centre.
PointList pie_polygon(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t k) {
  PointList points{{cx, cy}};
  ArcPoints(points, cx, cy, rx, ry, start, k);
  points.push_back({cx, cy});
  return points;
}

}  // namespace

void DrawPie(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t end) {
  PointList points = pie_polygon(cx, cy, rx, ry, start, std::abs(end - 1 - start));
  FillPolygon(points);
  if (!screen.borderOn) return;
  BorderColors border;
  DrawPolyline(points);
}

void DrawFilledEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
  PointList points = pie_polygon(cx, cy, rx, ry, 0, 359);
  FillPolygon(points);
  if (!screen.borderOn) return;
  BorderColors border;
  DrawPolyline(std::span<const Point>(points).subspan(1, points.size() - 2));  // no radius
}

void DrawRoundBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool filled) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int32_t r = (std::min(x2 - x1, y2 - y1) + 1) >> 2;
  PointList points;
  ArcPoints(points, x2 - r, y1 + r, r, r, 0, 90);
  ArcPoints(points, x1 + r, y1 + r, r, r, 90, 90);
  ArcPoints(points, x1 + r, y2 - r, r, r, 180, 90);
  ArcPoints(points, x2 - r, y2 - r, r, r, 270, 90);
  points.push_back(points.front());
  if (filled) FillPolygon(points);
  else DrawPolyline(points);
}

}  // namespace qel
