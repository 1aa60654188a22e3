// The window manager's drawing on its boxes (left, top, width, height):
// boxes filled with a fill pattern, raised, sunken and plain frames in the
// colours of the dialog colour table, lines, highlights and text.  Every
// call opens a DrawScope of its own; callers make the drawing state
// neutral first.  The colours are left as the last call set them.
#pragma once

#include <cstdint>
#include <string_view>

#include "dialogs/boxes.h"

namespace qel {

// Fill pattern numbers the window manager uses.
constexpr int kPatternEmpty = 0, kPatternTitle = 2, kPatternSolid = 8;

// Fills the box with built-in pattern k in the colours (low byte
// foreground, high byte background).
void fill_box(const Box& b, int pattern, uint16_t colors);
void outline_box(const Box& b, uint8_t color);
// Light top and left edges, dark bottom and right (dialog colour entry 4);
// sunken the other way round.
void raised_frame(const Box& b);
void sunken_frame(const Box& b);
void horizontal_line(int x1, int x2, int y, uint8_t color);
// XOR with colour 15: drawn twice, the box is as it was (highlights).
void invert_box(const Box& b);
// Text with its first cell's left edge at x and the glyphs' bottom row at
// y, in the colours given (low byte foreground, high byte background).
void draw_text(int x, int y, std::string_view text, uint16_t colors);
// One glyph in the middle of a box.
void draw_centred_glyph(const Box& b, uint8_t glyph, uint16_t colors);
// The bottom pixel row of text centred vertically in a box.
int text_bottom_in(const Box& b);

// Another write mode for as long as it lives, inside a DrawScope too.
class WriteModeScope {
 public:
  explicit WriteModeScope(uint16_t mode);
  ~WriteModeScope();
  WriteModeScope(const WriteModeScope&) = delete;
  WriteModeScope& operator=(const WriteModeScope&) = delete;

 private:
  static void set(uint16_t mode);
  uint16_t saved_;
};

}  // namespace qel
