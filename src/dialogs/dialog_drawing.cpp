#include "dialogs/dialog_drawing.h"

#include <algorithm>

#include "dialogs/dialog_colors.h"
#include "screen/drivers.h"
#include "screen/glyph_renderer.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

// TEMPORARY until the fill patterns land: the three the dialogs draw with.
void select_pattern(int k) {
  static const uint8_t kRows[3][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  const uint8_t* rows = kRows[k == kPatternEmpty ? 0 : k == kPatternTitle ? 1 : 2];
  std::copy(rows, rows + 8, screen.fillPattern);
}

// TEMPORARY until FillRect lands: the box's rows clipped, through DrawSpan.
void fill_current(const Box& b) {
  const Rect& c = screen.clipRect;
  int x1 = std::max<int>(b.x, c.x1), x2 = std::min(b.right() - 1, int(c.x2));
  int y1 = std::max<int>(b.y, c.y1), y2 = std::min(b.bottom() - 1, int(c.y2));
  if (x1 > x2 || y1 > y2) return;
  const DriverOps& d = screen.driver;
  d.BeginDraw();
  for (int y = y1; y <= y2; y++) d.DrawSpan(x1, x2, y, screen.fillPattern[y & 7]);
  d.EndDraw();
}

void solid(const Box& b, uint8_t color) {
  uint16_t colors = screen.colors;
  screen.colors = colors_of(color, color);
  uint8_t saved[8];
  std::copy(screen.fillPattern, screen.fillPattern + 8, saved);
  select_pattern(kPatternSolid);
  fill_current(b);
  std::copy(saved, saved + 8, screen.fillPattern);
  screen.colors = colors;
}

void edges(const Box& b, uint8_t top_left, uint8_t bottom_right) {
  if (b.empty()) return;
  horizontal_line(b.x, b.right() - 1, b.y, top_left);
  vertical_line(b.x, b.y, b.bottom() - 1, top_left);
  horizontal_line(b.x + 1, b.right() - 1, b.bottom() - 1, bottom_right);
  vertical_line(b.right() - 1, b.y + 1, b.bottom() - 1, bottom_right);
}

}  // namespace

void fill_box(const Box& b, int pattern, uint16_t colors) {
  uint16_t old_colors = screen.colors;
  uint8_t saved[8];
  std::copy(screen.fillPattern, screen.fillPattern + 8, saved);
  screen.colors = colors;
  select_pattern(pattern);
  fill_current(b);
  std::copy(saved, saved + 8, screen.fillPattern);
  screen.colors = old_colors;
}

void invert_box(const Box& b) {
  uint16_t mode = screen.writeMode;
  screen.writeMode = kWriteXor;
  select_write_step();
  fill_box(b, kPatternSolid, 0x0F0F);
  screen.writeMode = mode;
  select_write_step();
}

void horizontal_line(int x1, int x2, int y, uint8_t color) { solid(box_of_corners(x1, y, x2 + 1, y + 1), color); }
void vertical_line(int x, int y1, int y2, uint8_t color) { solid(box_of_corners(x, y1, x + 1, y2 + 1), color); }

void outline_box(const Box& b, uint8_t color) { edges(b, color, color); }
void raised_frame(const Box& b) { edges(b, dialog_colors[kColorsRaised].a, dialog_colors[kColorsRaised].b); }
void sunken_frame(const Box& b) { edges(b, dialog_colors[kColorsRaised].b, dialog_colors[kColorsRaised].a); }

void draw_text(int x, int y, std::string_view text, uint16_t colors) {
  uint16_t old = screen.colors;
  screen.colors = colors;
  DrawGlyphRun(x, y, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  screen.colors = old;
}

int text_bottom_in(const Box& b) { return b.y + (b.h - screen.fontHeight) / 2 + screen.fontHeight - 1; }

void draw_centred_glyph(const Box& b, uint8_t glyph, uint16_t colors) {
  char c = char(glyph);
  draw_text(b.x + (b.w - 8) / 2, text_bottom_in(b), std::string_view(&c, 1), colors);
}

}  // namespace qel
