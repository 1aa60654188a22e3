// The fill opcodes: filled boxes, polygons and polylines from coordinate
// arrays, the fill pattern and the flood fill.
#include <algorithm>

#include "machine/machine.h"
#include "screen/draw_scope.h"
#include "screen/figures.h"
#include "screen/point_arrays.h"
#include "screen/screen_state.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {

namespace {

// Operands n, xs, ys, dx, dy: the points, origin added.
std::vector<Point> pop_point_arrays() {
  int32_t dy = slot_int(slot(0)), dx = slot_int(slot(1));
  ArrayOperand ys{array_ref_descriptor(slot(2)), array_ref_type(slot(2))};
  ArrayOperand xs{array_ref_descriptor(slot(3)), array_ref_type(slot(3))};
  int32_t n = slot_int(slot(4));
  drop_slots(5);
  return ReadPointArrays(n, xs, ys, dx, dy);
}

}  // namespace

// Corners in either order; the box takes columns x1 to x2 and rows y1 to
// y2 inclusive.
void op_FilledBox() {
  int16_t y2 = int16_t(pop_int()), x2 = int16_t(pop_int()), y1 = int16_t(pop_int()), x1 = int16_t(pop_int());
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  DrawScope scope;
  FillRect(x1 + screen.originX, y1 + screen.originY, x2 + 1 + screen.originX, y2 + 1 + screen.originY);
}

// A list whose last point is not its first is closed by an edge back to
// it, for the fill and the outline alike.
void op_FillPolygonArrays() {
  std::vector<Point> points = pop_point_arrays();
  if (points.empty()) return;
  if (!(points.back() == points.front())) points.push_back(points.front());
  DrawScope scope;
  FillPolygon(points);
  if (!screen.borderOn) return;
  BorderColors border;
  DrawPolyline(points);
}

void op_PolylineArrays() {
  HidePointer();
  std::vector<Point> points = pop_point_arrays();
  DrawScope scope;
  DrawPolyline(points);
}

void op_SetFillPattern() { SetFillPattern(uint16_t(pop_int())); }

// The first eight characters are the rows from the top; missing rows are 0.
void op_SetUserPattern() {
  FarPtr owner = pop_far();
  {
    StringBytes s(owner);
    for (int i = 0; i < 8; i++) screen.fillPattern[i] = i < s.size() ? s.data()[i] : 0;
  }
  ReleaseTemp(owner);
}

void op_FloodFill() {
  int border = pop_int();
  int32_t y = int16_t(pop_int()), x = int16_t(pop_int());
  DrawScope scope;
  FloodFill(x + screen.originX, y + screen.originY, border);
}

}  // namespace qel
