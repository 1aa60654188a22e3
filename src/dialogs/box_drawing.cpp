/*
 * Draws fills, frames, lines and text for boxes by turning them into the corner coordinates of the
 * lower drawing routines. The functions build on one another, as invert_box does on fill_box, so
 * their DrawScopes nest. WriteModeScope changes the shared write mode and puts the old one back
 * when it ends.
 */
#include "dialogs/box_drawing.h"

#include "dialogs/dialog_drawing.h"
#include "screen/draw_scope.h"
#include "screen/drivers.h"
#include "screen/fills.h"
#include "screen/screen_state.h"

namespace qel {

namespace {
int last_x(const Box& b) { return b.right() - 1; }
int last_y(const Box& b) { return b.bottom() - 1; }
}  // namespace

void fill_box(const Box& b, int pattern, uint16_t colors) {
  DrawScope scope;
  SaveFillPattern(uint16_t(pattern));
  screen.colors = colors;
  // FillRect leaves out its far edges, so it takes right() and bottom() directly, where the frames
  // need last_x and last_y.
  FillRect(b.x, b.y, b.right(), b.bottom());
  RestoreFillPattern();
}

void outline_box(const Box& b, uint8_t color) {
  DrawScope scope;
  DrawPlainFrame(b.x, b.y, last_x(b), last_y(b), color);
}

void raised_frame(const Box& b) {
  DrawScope scope;
  DrawRaisedFrame(b.x, b.y, last_x(b), last_y(b));
}

void sunken_frame(const Box& b) {
  DrawScope scope;
  uint16_t colors = screen.dialogColors[kDialogRaisedFrame];
  uint8_t light = uint8_t(colors), dark = uint8_t(colors >> 8);
  horizontal_line(b.x, last_x(b), b.y, dark);
  DrawPlainFrame(b.x, b.y, b.x, last_y(b), dark);
  // Drawn after the dark edges, the light ones own the bottom left and top right corners.
  horizontal_line(b.x, last_x(b), last_y(b), light);
  DrawPlainFrame(last_x(b), b.y, last_x(b), last_y(b), light);
}

void horizontal_line(int x1, int x2, int y, uint8_t color) {
  DrawScope scope;
  DrawPlainFrame(x1, y, x2, y, color);
}

WriteModeScope::WriteModeScope(uint16_t mode) : saved_(screen.writeMode) { set(mode); }
WriteModeScope::~WriteModeScope() { set(saved_); }

void WriteModeScope::set(uint16_t mode) {
  screen.writeMode = mode;
  select_write_step();
  if (draw_scope_depth) screen.driver.BeginDraw();  // the hardware takes the new mode
}

void invert_box(const Box& b) {
  DrawScope scope;
  // Declared after the DrawScope, so the old mode returns while that scope is still open and set()
  // can tell the driver.
  WriteModeScope xor_mode(kWriteXor);
  // Both colours are 15, so every pixel changes alike: 3 becomes 12, and 3 again the second time.
  fill_box(b, kPatternSolid, 0x0F0F);
}

void draw_text(int x, int y, std::string_view text, uint16_t colors) {
  DrawScope scope;
  DrawText(x, y, text, uint8_t(colors), uint8_t(colors >> 8));
}

// A box at y = 100, 20 high, with a 16-row font gives 100 + 2 + 15 = 117.
int text_bottom_in(const Box& b) { return b.y + (b.h - screen.fontHeight) / 2 + screen.fontHeight - 1; }

void draw_centred_glyph(const Box& b, uint8_t glyph, uint16_t colors) {
  char c = char(glyph);
  draw_text(b.x + (b.w - 8) / 2, text_bottom_in(b), std::string_view(&c, 1), colors);
}

}  // namespace qel
