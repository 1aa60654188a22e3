// Filled areas: horizontal spans of the driver coloured through the 8 x 8
// fill pattern (bits 1 foreground, 0 background; row y mod 8, bit
// 7 - x mod 8, so the tile is fixed to the screen), and the fillers built
// on them.  Callers hide the pointer and bracket the drawing with the
// driver's BeginDraw and EndDraw (DrawScope).
#pragma once

#include <cstdint>
#include <span>

namespace qel {

// A point of a figure in screen pixels, origin added.  Figures compute in
// 32 bits, so far-away points stay where they are instead of wrapping.
struct Point {
  int32_t x, y;
  bool operator==(const Point&) const = default;
};

constexpr int kFillPatternCount = 37;
constexpr int kSolidPattern = 8;
extern const uint8_t kFillPatterns[kFillPatternCount][8];

// k from 0 to 36 selects that pattern, any other value pattern 1.
void SetFillPattern(uint16_t k);
// The one-level save slot of window and dialog drawing.
void SaveFillPattern(uint16_t k);
void RestoreFillPattern();

// Columns x1 to x2 - 1 of rows y1 to y2 - 1 (corners in either order),
// clipped to the clip rectangle.
void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The most edges a polygon may have; more raise 29 "Polygon too complex".
constexpr int kMaxPolygonEdges = 1024;

// Fills the contours (counts[i] points each, one after another in
// `points`, every contour closed: its last point repeats its first) by the
// even-odd rule.  An edge covers the rows from its upper end to the row
// above its lower end; both crossing columns of a span are painted.
void FillPolygon(std::span<const Point> points, std::span<const uint16_t> counts);
// One contour.
void FillPolygon(std::span<const Point> points);

// Fills the area around (x, y) up to pixels of the border colour (origin
// added), as the FloodFill opcode does; the colour changes it makes to
// the foreground and background stay.
void FloodFill(int32_t x, int32_t y, int border);

}  // namespace qel
