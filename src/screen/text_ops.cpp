// Opcodes of the text cursor, the text window, the text colours and the
// screen size.
#include <algorithm>
#include <cstdint>

#include "machine/hooks.h"
#include "machine/machine.h"
#include "screen/cursor.h"
#include "screen/draw_scope.h"
#include "screen/drivers.h"
#include "screen/output.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"

namespace qel {

namespace {
// Positions computed from a program's integers, without overflow: beyond
// the int range they are as far off the screen as its ends.
int position(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

void op_SetRowOp() { SetCursorRow(position(int64_t(pop_int()) - 1)); }
void op_SetColumnOp() { SetCursorColumn(position(int64_t(pop_int()) - 1)); }
void op_GetRowOp() { push_int(GetCursorRow() + 1); }
void op_GetColumnOp() { push_int(GetCursorColumn() + 1); }

void op_SetTextWindow() {
  int y2 = pop_int(), x2 = pop_int(), y1 = pop_int(), x1 = pop_int();
  SetTextWindowCorners(x1, y1, x2, y2);
}

void op_SetTextWindowSize() {
  int h = pop_int(), w = pop_int(), y = pop_int(), x = pop_int();
  SetTextWindowCorners(x, y, position(int64_t(x) + w - 1), position(int64_t(y) + h - 1));
}

void op_ResetTextWindowOp() { ResetTextWindow(); }

// Wrapping and scrolling are on only for the value 1.
void op_SetWrap() { screen.noWrap = uint8_t(pop_int() - 1); }
void op_SetScroll() { screen.noScroll = uint8_t(pop_int() - 1); }

// The text attribute; in graphics modes the byte's high nibble is the
// foreground colour and its low nibble the background.
void op_SetColor() {
  uint8_t a = uint8_t(pop_int());
  screen.attribute = a;
  screen.colors = uint16_t((a & 0x0F) << 8 | a >> 4);
}

void ClearScreenArea() {
  HidePointer();
  if (!screen.textMode && run_time_hooks.clear_current_window) return run_time_hooks.clear_current_window();
  if (screen.textMode) {
    uint16_t blank = uint16_t(' ' | screen.attribute << 8);
    for (int cell = 0; cell < screen.columns * screen.rows; cell++) poke16(screen.textSegment, uint16_t(2 * cell), blank);
  } else {
    // The current window's area in the background colour, whatever the write mode.
    uint16_t mode = screen.writeMode;
    screen.writeMode = kWriteReplace;
    select_write_step();
    {
      DrawScope scope;
      for (int y = screen.textAreaY; y < screen.textAreaY + screen.textAreaH; y++)
        screen.driver.DrawSpan(screen.textAreaX, screen.textAreaX + screen.textAreaW - 1, y, 0x00);
    }
    screen.writeMode = mode;
    select_write_step();
  }
  HomeCursor();
}

void op_ClearScreen() { ClearScreenArea(); }

namespace {
// The drawing window's text width and height in a graphics mode.
void drawing_area(int* width, int* height) {
  *width = screen.textAreaW, *height = screen.textAreaH;
  if (run_time_hooks.drawing_window_size) run_time_hooks.drawing_window_size(width, height);
}
}  // namespace

void op_GetScreenWidth() {
  int w, h;
  drawing_area(&w, &h);
  push_int(screen.textMode ? screen.columns : w);
}

void op_GetScreenHeight() {
  int w, h;
  drawing_area(&w, &h);
  push_int(screen.textMode ? screen.rows : h);
}

}  // namespace qel
