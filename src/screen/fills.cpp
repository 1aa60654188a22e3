// The rectangle and polygon fillers.
#include <algorithm>
#include <vector>

#include "machine/errors.h"
#include "screen/fills.h"
#include "screen/screen_state.h"

namespace qel {

// The larger coordinate is the excluded one, whichever corner it came from: x1 = 5, x2 = 2 fills
// columns 2 to 4.
void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Rect& c = screen.clipRect;
  if (x1 > c.x2 || y1 > c.y2 || x2 < c.x1 || y2 < c.y1) return;
  x1 = std::max(x1, int32_t(c.x1)), y1 = std::max(y1, int32_t(c.y1));
  // The clip rectangle includes its last column and row while x2 and y2 are exclusive, hence the +
  // 1.
  x2 = std::min(x2, int32_t(c.x2 + 1)), y2 = std::min(y2, int32_t(c.y2 + 1));
  // An empty width would hand DrawSpan an end left of its start; an empty height just skips the
  // loop.
  if (x1 == x2) return;
  for (int32_t y = y1; y < y2; y++) screen.driver.DrawSpan(x1, x2 - 1, y, screen.fillPattern[y & 7]);
}

namespace {

// An edge from its upper end (the smaller y) to its lower end; it covers
// rows upper_y to lower_y - 1.
struct Edge {
  // dx is the signed run over the whole height. Horizontal edges are never stored, so lower_y -
  // upper_y is at least 1 and can be divided by.
  int32_t upper_x, upper_y, dx, lower_y;
};

// Crossings of one row, few as a rule: insertion sort.
void sort_crossings(std::vector<int32_t>& xs) {
  if (xs.size() > 16) return std::sort(xs.begin(), xs.end());
  for (size_t i = 1; i < xs.size(); i++)
    for (size_t j = i; j > 0 && xs[j - 1] > xs[j]; j--) std::swap(xs[j - 1], xs[j]);
}

}  // namespace

void FillPolygon(std::span<const Point> points, std::span<const uint16_t> counts) {
  // Count the edges first: a figure with too many raises before anything is drawn.
  size_t edges = 0, total = 0;
  for (uint16_t n : counts) {
    // Horizontal edges count towards the limit although they never reach the table.
    if (n >= 2) edges += n - 1u;
    if (edges > size_t(kMaxPolygonEdges)) raise(kErrPolygonTooComplex);
    total += n;
  }
  total = std::min(total, points.size());
  if (total < 3) return;
  int32_t top = points[0].y, bottom = top, left = points[0].x, right = left;
  for (size_t i = 0; i < total; i++) {
    top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
    left = std::min(left, points[i].x), right = std::max(right, points[i].x);
  }
  const Rect& c = screen.clipRect;
  if (left > c.x2 || right < c.x1 || top > c.y2 || bottom < c.y1) return;

  std::vector<Edge> table;
  table.reserve(edges);
  size_t first = 0;
  for (uint16_t n : counts) {
    // Stopping at first + n keeps the last point of one contour from being joined to the first of
    // the next.
    for (size_t i = first; i + 1 < first + n && i + 1 < total; i++) {
      Point p = points[i], q = points[i + 1];
      if (p.y < q.y) table.push_back({p.x, p.y, q.x - p.x, q.y});
      else if (p.y > q.y) table.push_back({q.x, q.y, p.x - q.x, p.y});
    }
    first += n;
  }
  std::sort(table.begin(), table.end(), [](const Edge& a, const Edge& b) { return a.upper_y < b.upper_y; });

  // The active edges are the range [start, end) of the sorted table.
  size_t start = 0, end = 0;
  std::vector<int32_t> xs;
  xs.reserve(table.size());
  for (int32_t y = std::max(top, int32_t(c.y1)); y <= std::min(bottom, int32_t(c.y2)); y++) {
    while (end < table.size() && table[end].upper_y <= y) end++;
    // A finished edge is overwritten by the one at the front of the range, which this pass has
    // already found live, so nothing needs a second look. The range loses its order, but the
    // crossings are sorted anyway.
    for (size_t i = start; i < end; i++)
      if (table[i].lower_y <= y) table[i] = table[start++];
    xs.clear();
    for (size_t i = start; i < end; i++) {
      const Edge& e = table[i];
      // Worked out afresh from the upper end, so no rounding error builds up; 64 bits keep the
      // product of far-away points from overflowing. Division truncates towards upper_x: from 10
      // with dx -5 over 3 rows, the second row crosses at 9.
      xs.push_back(int32_t(e.upper_x + int64_t(y - e.upper_y) * e.dx / (e.lower_y - e.upper_y)));
    }
    sort_crossings(xs);
    uint8_t pattern = screen.fillPattern[y & 7];
    // Even-odd rule by pairs: crossings 2, 5, 8, 12 paint 2 to 5 and 8 to 12.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      int32_t a = xs[i], b = xs[i + 1];
      if (a == b || a >= c.x2 || b <= c.x1) continue;
      screen.driver.DrawSpan(std::max(a, int32_t(c.x1)), std::min(b, int32_t(c.x2)), y, pattern);
    }
  }
}

void FillPolygon(std::span<const Point> points) {
  // Capped so that the count can't wrap: 65537 points would become 1 and draw nothing, whereas
  // 65535 exceeds the edge limit and raises.
  uint16_t count = uint16_t(std::min(points.size(), size_t(0xFFFF)));
  FillPolygon(points, std::span<const uint16_t>(&count, 1));
}

}  // namespace qel
