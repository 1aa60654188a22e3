/*
 * Translates window-relative cursor positions into the shared screen state and maintains the text
 * window they refer to. Text modes keep an absolute cell and the byte offset derived from it;
 * graphics modes keep a pixel position. The window's right and bottom edges are exclusive, and
 * winSkip and winOrigin depend on the stride, so they must follow every change of window or
 * stride.
 */
#include "screen/cursor.h"

#include <algorithm>

#include "screen/output.h"
#include "screen/screen_state.h"

namespace qel {

void place_text_cursor() { screen.curOffset = uint16_t(screen.curRow * screen.stride + 2 * screen.curCol); }

namespace {

// A relative position at or beyond the far edge, or negative, gives the
// last cell.
uint16_t in_window(int pos, uint16_t first, uint16_t end) {
  int64_t abs = int64_t(first) + pos;
  // In a window from 10 to 20, position 3 gives cell 13, while 12 and -1 both give 19.
  return uint16_t(pos < 0 || abs >= end ? end - 1 : abs);
}

// Graphics modes: the largest multiple of `unit` that leaves `unit` room.
int last_cell(int extent, int unit) { return std::max(0, (extent - unit) / unit * unit); }

}  // namespace

void SetCursorColumn(int c) {
  if (screen.textMode) {
    screen.curCol = in_window(c, screen.winLeft, screen.winRight);
    place_text_cursor();
  } else {
    screen.textX = int16_t(std::clamp<int64_t>(8 * int64_t(c), 0, last_cell(screen.textAreaW, 8)));
  }
  SyncCursor();
}

void SetCursorRow(int r) {
  if (screen.textMode) {
    screen.curRow = in_window(r, screen.winTop, screen.winBottom);
    place_text_cursor();
  } else {
    int fh = screen.fontHeight;
    // textY is the lowest pixel row of the cell: with a font height of 8, row 2 gives 16 + 7 = 23,
    // which GetCursorRow turns back with 24 / 8 - 1.
    screen.textY = int16_t(std::clamp<int64_t>(int64_t(r) * fh, 0, last_cell(screen.textAreaH, fh)) + fh - 1);
  }
  SyncCursor();
}

void HomeCursor() {
  SetCursorColumn(0);
  SetCursorRow(0);
}

int GetCursorColumn() { return screen.textMode ? screen.curCol - screen.winLeft : screen.textX / 8; }

int GetCursorRow() {
  return screen.textMode ? screen.curRow - screen.winTop : (screen.textY + 1) / screen.fontHeight - 1;
}

void SetCursorLinear(int position, int base_row) {
  int per_line = screen.textMode ? screen.winWidth : screen.textAreaW / 8;
  if (per_line <= 0) per_line = 1;
  int row = base_row + position / per_line;
  SetCursorColumn(position % per_line);
  // Position 85 in lines of 80 lands one row below base_row, at column 5; max keeps a negative
  // position from going above base_row.
  SetCursorRow(std::max(row, base_row));
}

void ResetTextWindow() {
  screen.winLeft = screen.winTop = 0;
  screen.winRight = screen.columns;
  screen.winBottom = screen.rows;
  screen.winWidth = screen.columns;
  screen.winHeight = screen.rows;
  screen.winSkip = uint16_t(screen.stride - 2 * screen.winWidth);
  screen.winOrigin = 0;
}

void SetTextWindowCorners(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Columns 5 to 20 become 4 to 20 with the right edge exclusive, which is 16 columns.
  int left = std::clamp(x1 - 1, 0, int(screen.columns)), right = std::clamp(x2, 0, int(screen.columns));
  int top = std::clamp(y1 - 1, 0, int(screen.rows)), bottom = std::clamp(y2, 0, int(screen.rows));
  if (right - left < 2) left = 0, right = screen.columns;
  if (bottom - top < 2) top = 0, bottom = screen.rows;
  screen.winLeft = uint16_t(left), screen.winRight = uint16_t(right);
  screen.winTop = uint16_t(top), screen.winBottom = uint16_t(bottom);
  screen.winWidth = uint16_t(right - left), screen.winHeight = uint16_t(bottom - top);
  screen.winSkip = uint16_t(screen.stride - 2 * screen.winWidth);
  screen.curCol = screen.winLeft, screen.curRow = screen.winTop;
  place_text_cursor();
  // Correct only after place_text_cursor has computed the offset of the top-left cell.
  screen.winOrigin = screen.curOffset;
}

void set_text_geometry(uint16_t columns, uint16_t rows) {
  // Must be tested before the new measures overwrite the old ones.
  bool whole = screen.winLeft == 0 && screen.winTop == 0 && screen.winRight == screen.columns &&
               screen.winBottom == screen.rows;
  screen.columns = columns;
  screen.rows = rows;
  screen.stride = uint16_t(2 * columns);
  if (whole || screen.winRight > columns || screen.winBottom > rows) ResetTextWindow();
  // A window that stays put still needs both values recomputed, since the stride may have changed.
  screen.winSkip = uint16_t(screen.stride - 2 * screen.winWidth);
  screen.winOrigin = uint16_t(screen.winTop * screen.stride + 2 * screen.winLeft);
}

}  // namespace qel
