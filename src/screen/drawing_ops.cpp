// The drawing opcodes: points, lines, boxes, curved figures, Bezier
// curves and the line state.  Coordinates, radii and angles are the low
// 16 bits of their operands; positions get the origin added.
#include <cstdlib>

#include "machine/machine.h"
#include "screen/draw_scope.h"
#include "screen/figures.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

int16_t pop16() { return int16_t(pop_int()); }

struct Xy {
  int16_t x, y;
};
// Operands x, y (y on top).
Xy pop_xy() {
  int16_t y = pop16(), x = pop16();
  return {x, y};
}
Point placed(Xy p) { return {p.x + screen.originX, p.y + screen.originY}; }

bool in_clip(Point p) {
  const Rect& c = screen.clipRect;
  return p.x >= c.x1 && p.x <= c.x2 && p.y >= c.y1 && p.y <= c.y2;
}

void line(Xy from, Xy to) {
  screen.lastPointX = to.x, screen.lastPointY = to.y;
  Point a = placed(from), b = placed(to);
  DrawScope scope;
  if (screen.lineWidth > 1) {
    const Point ends[2] = {a, b};
    DrawPolyline(ends);
  } else {
    screen.driver.DrawLine(a.x, a.y, b.x, b.y);
  }
}

// Operands cx, cy, rx, ry, start, end of an arc or pie; `circle` takes one
// radius for both.
struct ArcOperands {
  Point centre;
  int16_t rx, ry, start, end;
};
ArcOperands pop_arc(bool circle) {
  ArcOperands a{};
  a.end = pop16(), a.start = pop16();
  a.ry = pop16();
  a.rx = circle ? a.ry : pop16();
  a.centre = placed(pop_xy());
  return a;
}
// Operands cx, cy, rx, ry of an ellipse, or cx, cy, r of a circle.
ArcOperands pop_ellipse(bool circle) {
  ArcOperands a{};
  a.ry = pop16();
  a.rx = circle ? a.ry : pop16();
  a.centre = placed(pop_xy());
  return a;
}

// The figures of arcs and of whole ellipses: operands, then the drawing.
template <void (*Figure)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t), bool Circle>
void arc_figure() {
  ArcOperands a = pop_arc(Circle);
  DrawScope scope;
  Figure(a.centre.x, a.centre.y, a.rx, a.ry, a.start, a.end);
}
template <void (*Figure)(int32_t, int32_t, int32_t, int32_t), bool Circle>
void ellipse_figure() {
  ArcOperands a = pop_ellipse(Circle);
  DrawScope scope;
  Figure(a.centre.x, a.centre.y, a.rx, a.ry);
}

}  // namespace

void op_Plot() {
  Xy p = pop_xy();
  screen.lastPointX = p.x, screen.lastPointY = p.y;
  Point at = placed(p);
  if (!in_clip(at)) return;
  DrawScope scope;
  screen.driver.PutPixel(at.x, at.y);
}

// As Plot, in the colour given; the last point stays where Plot, Line and
// LineTo left it.
void op_PlotColor() {
  uint8_t color = uint8_t(pop_int());
  Point at = placed(pop_xy());
  if (!in_clip(at)) return;
  uint16_t saved = screen.colors;
  screen.colors = uint16_t((saved & 0xFF00) | color);
  {
    DrawScope scope;
    screen.driver.PutPixel(at.x, at.y);
  }
  screen.colors = saved;
}

void op_PointOp() {
  Point at = placed(pop_xy());
  if (!in_clip(at)) return push_int(-1);
  HidePointer();
  push_int(screen.driver.GetPixel(at.x, at.y));
}

void op_Line() {
  Xy to = pop_xy(), from = pop_xy();
  line(from, to);
}

void op_LineTo() {
  Xy to = pop_xy();
  line(Xy{screen.lastPointX, screen.lastPointY}, to);
}

void op_Box() {
  Xy b = pop_xy(), a = pop_xy();
  Point p = placed(a), q = placed(b);
  DrawScope scope;
  if (screen.lineWidth > 1) {
    const Point corners[5] = {p, {q.x, p.y}, q, {p.x, q.y}, p};
    DrawPolyline(corners);
    return;
  }
  DrawLineOmittingEnd(p.x, p.y, q.x, p.y);
  DrawLineOmittingEnd(q.x, p.y, q.x, q.y);
  DrawLineOmittingEnd(q.x, q.y, p.x, q.y);
  DrawLineOmittingEnd(p.x, q.y, p.x, p.y);
}

void op_RoundBox() {
  Point q = placed(pop_xy()), p = placed(pop_xy());
  DrawScope scope;
  DrawRoundBox(p.x, p.y, q.x, q.y, false);
}

void op_FilledRoundBox() {
  Point q = placed(pop_xy()), p = placed(pop_xy());
  DrawScope scope;
  DrawRoundBox(p.x, p.y, q.x, q.y, true);
}

void op_Arc() { arc_figure<DrawArc, false>(); }
void op_CircleArc() { arc_figure<DrawArc, true>(); }
void op_Pie() { arc_figure<DrawPie, false>(); }
void op_CirclePie() { arc_figure<DrawPie, true>(); }
void op_Ellipse() { ellipse_figure<DrawEllipse, false>(); }
void op_Circle() { ellipse_figure<DrawEllipse, true>(); }
void op_FilledEllipse() { ellipse_figure<DrawFilledEllipse, false>(); }
void op_FilledCircle() { ellipse_figure<DrawFilledEllipse, true>(); }

void op_Curve() {
  Point p[4];
  for (int i = 3; i >= 0; i--) p[i] = placed(pop_xy());
  DrawScope scope;
  DrawCurve(p);
}

// on, b, f: the outline's foreground is f, its background b.
void op_SetBorder() {
  uint8_t f = uint8_t(pop_int()), b = uint8_t(pop_int());
  screen.borderOn = uint16_t(pop_int());
  screen.borderColors = uint16_t(b << 8 | f);
}

void op_SetLineWidth() { screen.lineWidth = uint16_t(pop_int()); }
void op_SetLineJoin() { screen.lineJoin = uint16_t(pop_int()); }
void op_SetLineCap() { screen.lineCap = uint16_t(pop_int()); }

void op_SetLineStyle() {
  static const uint16_t kStyles[7] = {0x0000, 0xFFFF, 0xF0F0, 0xAAAA, 0xFAFA, 0xFF00, 0xFF66};
  int32_t v = pop_int();
  screen.lineStyle = v >= 0 && v <= 6 ? kStyles[v] : uint16_t(v);
}

}  // namespace qel
