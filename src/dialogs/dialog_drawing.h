// What window frames, menus, pop-ups and the file selector draw with: boxes
// filled with a fill pattern, raised and sunken frames in the colours of
// the dialog colour table, plain lines and text.  Everything goes through
// the driver of the current mode and is clipped to the clip rectangle; the
// caller has made the drawing state neutral (NeutralDrawingState).
#pragma once

#include <cstdint>
#include <string_view>

#include "dialogs/boxes.h"

namespace qel {

// Fill pattern numbers the dialogs use.
constexpr int kPatternEmpty = 0, kPatternTitle = 2, kPatternSolid = 8;

// Fills the box with built-in pattern k in the colours (low byte
// foreground, high byte background).
void fill_box(const Box& b, int pattern, uint16_t colors);
// A one-pixel rectangle along the box's edges.
void outline_box(const Box& b, uint8_t color);
// Raised: top and left edges light, bottom and right dark (dialog colour
// entry 4); sunken the other way round.
void raised_frame(const Box& b);
void sunken_frame(const Box& b);
void horizontal_line(int x1, int x2, int y, uint8_t color);
void vertical_line(int x, int y1, int y2, uint8_t color);
// XOR with colour 15: drawn twice, the box is as it was (highlights).
void invert_box(const Box& b);
// Text with its first cell's left edge at x and the glyphs' bottom row at
// y, in the colours given.
void draw_text(int x, int y, std::string_view text, uint16_t colors);
// One glyph in the middle of a box.
void draw_centred_glyph(const Box& b, uint8_t glyph, uint16_t colors);
// The bottom pixel row of text centred vertically in a box.
int text_bottom_in(const Box& b);

}  // namespace qel
