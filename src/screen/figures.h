// Lines and curved figures.  Thin lines go to the driver's DrawLine; wide
// lines are filled polygons with joins and caps; curved figures are
// polygons with a vertex per degree.  Positions are screen pixels with
// the origin added; callers draw inside a DrawScope.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "screen/fills.h"

namespace qel {

using PointList = std::vector<Point>;

// n points, n - 1 segments; fewer than two points draw nothing.  Thin:
// every segment but the last leaves out its end pixel, and so does the
// last when the figure is closed (last point = first), so no pixel is
// drawn twice.  Wide (lineWidth above 1): filled quadrilaterals with the
// joins of lineJoin and, on an open figure, the caps of lineCap.
void DrawPolyline(std::span<const Point> points);

// A thin DrawLine without its end pixel (a side of a box).
void DrawLineOmittingEnd(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Appends the points of the angles start, start + 1, ..., start + k + 1 of
// the ellipse (x = cx + rx cos, y = cy - ry sin, rounded), leaving out a
// point equal to the one before it.  True when the last angle's point was
// stored.
bool ArcPoints(PointList& list, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t k);

// Filled ellipse of spans, clipped, in the fill pattern (round joins and caps).
void FillEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry);

// Outline from angle start counter-clockwise over |end - start| degrees.
void DrawArc(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t end);
// The closed outline through the angles 0 to 360.
void DrawEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry);
// Filled pie slice (centre, arc, centre), outlined in borderColors when
// borderOn: through the centre.
void DrawPie(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t end);
// Filled ellipse, outlined in borderColors when borderOn: the curve only.
void DrawFilledEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry);
// Rectangle with quarter-circle corners, outlined or filled.
void DrawRoundBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool filled);

// Cubic Bezier curve from p[0] to p[3] with control points p[1] and p[2],
// drawn as thin lines between points of a subdivision in fixed point.
void DrawCurve(const Point (&p)[4]);

}  // namespace qel
