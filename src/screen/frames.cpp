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

// Places the cursor at a 1-based cell of the whole screen.
// (64-bit: a program's corners may be any integers; positions beyond the
// screen are limited by the cursor routines.)
void at(int64_t column, int64_t row) {
  SetCursorColumn(int(std::clamp<int64_t>(column - 1, INT32_MIN, INT32_MAX)));
  SetCursorRow(int(std::clamp<int64_t>(row - 1, INT32_MIN, INT32_MAX)));
}

void put(uint8_t c) { write_screen(&c, 1, false); }

void line(int64_t x, int64_t y, int64_t inner, uint8_t left, uint8_t fill, uint8_t right) {
  at(x, y);
  put(left);
  for (int64_t i = 0; i < inner; i++) put(fill);
  put(right);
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
  int64_t inner = std::max<int64_t>(0, int64_t(x2) - x1 - 1);
  const uint8_t* f = screen.frameChars;
  line(x1, y1, inner, f[kFrameTopLeft], f[kFrameHorizontal], f[kFrameTopRight]);
  for (int64_t y = int64_t(y1) + 1; y < y2; y++) {
    if (filled) {
      line(x1, y, inner, f[kFrameVertical], ' ', f[kFrameVertical]);
    } else {
      at(x1, y);
      put(f[kFrameVertical]);
      at(int64_t(x1) + inner + 1, y);
      put(f[kFrameVertical]);
    }
  }
  // A box of one row still gets its bottom line, on the row below.
  line(x1, std::max<int64_t>(y2, int64_t(y1) + 1), inner, f[kFrameBottomLeft], f[kFrameHorizontal], f[kFrameBottomRight]);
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
