#include "screen/glyph_renderer.h"

#include <algorithm>
#include <vector>

#include "pc/memory.h"
#include "screen/draw_scope.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

// Bold thickens every row by one pixel to the right; light thins it with a
// mask of every other pixel that moves one pixel left on each row.
uint8_t styled(uint8_t row, int index) {
  if (screen.textStyle & kStyleBold) row = uint8_t(row | row >> 1);
  if (screen.textStyle & kStyleLight) {
    int k = index & 7;
    row &= uint8_t(0x55 << k | 0x55 >> (8 - k));
  }
  return row;
}

}  // namespace

namespace {

// The run's cells inside the clip rectangle; row(i, r) gives row r of cell i.
template <class Row>
void draw_cells(int x, int y, int fh, size_t count, Row row) {
  const Rect& clip = screen.clipRect;
  if (count == 0 || fh == 0) return;
  long top = long(y) - fh + 1;  // (a text cursor far off the screen takes y to the ends of int)
  int r0 = int(std::max(0L, clip.y1 - top)), r1 = int(std::min(long(fh) - 1, clip.y2 - top));
  // Cells wholly left or right of the clip rectangle are skipped.
  long before = long(clip.x1) - x - 7, room = long(clip.x2) - x;
  long first = before <= 0 ? 0 : (before + 7) / 8;
  long last = room < 0 ? -1 : std::min(long(count) - 1, room / 8);
  if (r0 > r1 || first > last) return;
  int cells = int(last - first + 1), rows = r1 - r0 + 1;
  std::vector<uint8_t> bits(size_t(cells) * size_t(rows));
  std::vector<uint8_t> masks(static_cast<size_t>(cells));
  for (int i = 0; i < cells; i++) {
    long cx = x + 8 * (first + i);
    uint8_t mask = 0xFF;
    if (cx < clip.x1) mask &= uint8_t(0xFF >> (clip.x1 - cx));
    if (cx + 7 > clip.x2) mask &= uint8_t(0xFF << (cx + 7 - clip.x2));
    masks[size_t(i)] = mask;
    for (int r = 0; r < rows; r++) bits[size_t(r) * cells + i] = row(size_t(first + i), r0 + r);
  }
  DrawScope scope;
  screen.driver.GlyphAddress(int(x + 8 * first), int(top + r0));
  screen.driver.DrawGlyphs(GlyphRun{bits.data(), masks.data(), cells, rows});
}

}  // namespace

void DrawGlyphRun(int x, int y, const uint8_t* chars, size_t count) {
  int fh = screen.fontHeight;
  draw_cells(x, y, fh, count, [&](size_t i, int r) {
    uint32_t glyph = uint32_t(chars[i]) * uint32_t(fh);
    return styled(peek8(far_seg(screen.fontPointer), uint16_t(far_off(screen.fontPointer) + glyph + r)), r);
  });
}

void DrawGlyphImages(int x, int y, const uint8_t* glyphs, int height, size_t count) {
  draw_cells(x, y, height, count, [&](size_t i, int r) { return glyphs[i * size_t(height) + size_t(r)]; });
}

}  // namespace qel
