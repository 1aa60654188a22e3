// The mouse driver's pointer on the screen: drawn into the video memory of
// whatever the card scans out (every graphics layout, and text memory),
// with the pixels or the cell it covers kept to be put back.  A mode set
// while the pointer is drawn wipes the screen under it, so what was kept
// is then dropped instead of being written into the new mode.
#pragma once

#include <cstdint>

namespace qel {

// A graphics pointer as the driver takes it (function 9): each pixel
// becomes (pixel AND screen mask) XOR cursor mask, row 0 first, bit 15 the
// leftmost pixel; the hot spot is the pixel the position names.
struct PointerShape {
  int16_t hot_x = 0, hot_y = 0;
  uint16_t screen_mask[16] = {};
  uint16_t cursor_mask[16] = {};
};

// The software text pointer (function 0Ah): the cell's character and
// attribute word becomes (word AND screen) XOR cursor.
struct TextPointer {
  uint16_t screen = 0x77FF, cursor = 0x7700;
};

// Draws the pointer at (x, y): a pixel of the picture in graphics modes,
// a character cell in text modes.  Whatever was drawn before is erased first.
void draw_pointer(const PointerShape& shape, const TextPointer& text, int x, int y);
// Puts back what the pointer covers; nothing when it is not drawn.
void erase_pointer();
// The pointer is on the screen (drawn, and the mode not set since).
bool pointer_is_drawn();
// At power-on: nothing is drawn, whatever was.
void forget_pointer();

}  // namespace qel
