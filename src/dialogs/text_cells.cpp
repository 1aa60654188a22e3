/*
 * Draws by writing characters and attributes into the text screen's memory. The public functions
 * go cell by cell through put() or change_attribute(), which hide the pointer first and skip
 * positions off the screen, so callers may pass rectangles that stick out.
 */
#include "dialogs/text_cells.h"

#include "pc/memory.h"
#include "screen/frames.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

bool on_screen(int column, int row) { return column >= 0 && column < screen.columns && row >= 0 && row < screen.rows; }
// The stride is in bytes: with 160, column 5 of row 2 is at 330. The character is the low byte,
// the attribute the one after it.
uint16_t cell(int column, int row) { return uint16_t(row * screen.stride + 2 * column); }

// The text-mode pointer lives in the cells' attributes: it goes first.
void put(int column, int row, uint8_t c, uint8_t attribute) {
  HidePointer();
  if (on_screen(column, row)) poke16(screen.textSegment, cell(column, row), uint16_t(c | attribute << 8));
}

void change_attribute(int column, int row, uint8_t (*change)(uint8_t)) {
  HidePointer();
  if (!on_screen(column, row)) return;
  uint16_t at = uint16_t(cell(column, row) + 1);
  poke8(screen.textSegment, at, change(peek8(screen.textSegment, at)));
}

}  // namespace

void put_cells(int column, int row, std::string_view text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); i++) put(column + int(i), row, uint8_t(text[i]), attribute);
}

void text_frame(int style, int x1, int y1, int x2, int y2, uint8_t attribute, bool clear) {
  const uint8_t* f = frame_characters(style);
  for (int y = y1; y <= y2; y++) {
    for (int x = x1; x <= x2; x++) {
      bool top = y == y1, bottom = y == y2, left = x == x1, right = x == x2;
      // Corners are tested before edges, and 0 marks a cell inside the frame, which is left alone
      // unless `clear` is set.
      uint8_t c = top && left ? f[kFrameTopLeft] : top && right ? f[kFrameTopRight]
                  : bottom && left ? f[kFrameBottomLeft] : bottom && right ? f[kFrameBottomRight]
                  : top || bottom ? f[kFrameHorizontal] : left || right ? f[kFrameVertical] : 0;
      if (c) put(x, y, c, attribute);
      else if (clear) put(x, y, ' ', attribute);
    }
  }
}

void reverse_cells(int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++)
      change_attribute(x, y, [](uint8_t a) { return uint8_t((a & 0x88) | (a & 0x07) << 4 | (a >> 4 & 0x07)); });
}

void toggle_intensity(int column, int row) {
  change_attribute(column, row, [](uint8_t a) { return uint8_t(a ^ 0x08); });
}

}  // namespace qel
