// Framed boxes of box-drawing characters, written through the screen
// writer at positioned cursors, so they work in graphics modes too.
#include <algorithm>
#include <cstdint>

#include "machine/machine.h"
#include "screen/cursor.h"
#include "screen/frames.h"
#include "screen/output.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

void set_frame_chars(int style) {
  const uint8_t* f = frame_characters(style);
  for (int i = 0; i < 6; i++) screen.frameChars[i] = f[i];
}

// The frame is clipped to the cells of the screen (the text area in a
// graphics mode), 1-based, so that its cost is bounded by the screen's size
// whatever its corners: only cells on the screen are drawn, each at its own
// place, in the order the frame's lines give them.
struct Clip {
  int64_t columns, rows;
};

Clip screen_cells() {
  if (screen.textMode) return {screen.columns, screen.rows};
  return {std::max(1, screen.textAreaW / 8), std::max(1, screen.textAreaH / int(screen.fontHeight))};
}

void put(uint8_t c) { write_screen(&c, 1, false); }

// One line of the frame on row y from column x: `left`, `inner` times
// `fill`, `right`; a middle line of an open frame has no fill (`fill` 0).
void line(const Clip& clip, int64_t x, int64_t y, int64_t inner, uint8_t left, uint8_t fill, uint8_t right) {
  if (y < 1 || y > clip.rows) return;
  int64_t x_right = x + inner + 1;
  auto cell = [&](int64_t column, uint8_t c) {
    SetCursorColumn(int(column - 1));
    SetCursorRow(int(y - 1));
    put(c);
  };
  if (!fill) {
    if (x >= 1 && x <= clip.columns) cell(x, left);
    if (x_right >= 1 && x_right <= clip.columns) cell(x_right, right);
    return;
  }
  int64_t first = std::max<int64_t>(x, 1), last = std::min(x_right, clip.columns);
  if (first > last) return;
  cell(first, first == x ? left : fill);
  for (int64_t column = first + 1; column <= last; column++) put(column == x_right ? right : fill);
}

}  // namespace

const uint8_t* frame_characters(int style) {
  static const uint8_t kBlank[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  static const uint8_t kSingle[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4};
  static const uint8_t kDouble[6] = {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD};
  return style <= 0 ? kBlank : style == 1 ? kSingle : kDouble;
}

void DrawFrameBox(int style, int x1, int y1, int x2, int y2, bool filled) {
  set_frame_chars(style);
  screen.frameClear = filled;
  outputChannel = kChannelScreen;
  ResetTextWindow();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Clip clip = screen_cells();
  int64_t inner = std::max<int64_t>(0, int64_t(x2) - x1 - 1);
  const uint8_t* f = screen.frameChars;
  line(clip, x1, y1, inner, f[kFrameTopLeft], f[kFrameHorizontal], f[kFrameTopRight]);
  int64_t last_middle = std::min<int64_t>(int64_t(y2) - 1, clip.rows);
  for (int64_t y = std::max<int64_t>(int64_t(y1) + 1, 1); y <= last_middle; y++)
    line(clip, x1, y, inner, f[kFrameVertical], filled ? ' ' : 0, f[kFrameVertical]);
  // A box of one row still gets its bottom line, on the row below.
  line(clip, x1, std::max<int64_t>(y2, int64_t(y1) + 1), inner, f[kFrameBottomLeft], f[kFrameHorizontal], f[kFrameBottomRight]);
}

namespace {
void frame_op(bool filled) {
  int y2 = pop_int(), x2 = pop_int(), y1 = pop_int(), x1 = pop_int(), style = pop_int();
  DrawFrameBox(style, x1, y1, x2, y2, filled);
}
}  // namespace

void op_DrawFrame() { frame_op(false); }
void op_DrawFrameFilled() { frame_op(true); }

}  // namespace qel
