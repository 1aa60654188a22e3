// The mouse as the host hands it over: where the pointer is on the picture
// the card shows and which buttons are down.  The window back-end and the
// input script (QEL_INPUT) set it; the mouse driver (interrupt 33h) reads
// it and turns it into its own coordinates.
//
// Positions are pixels of the picture render_frame() gives for the current
// mode: in graphics modes the mode's pixels (0..319 in a 320-pixel mode),
// in text modes the dots of the character boxes (column = x / cell_width,
// row = y / cell_height of video_card().format).  `width` and `height` are
// that picture's size when the position was taken.
#pragma once

#include <cstdint>

namespace qel {

struct MouseHardware {
  bool present = false;          // a pointing device reaches the PC
  int x = 0, y = 0;
  int width = 640, height = 400;
  uint8_t buttons = 0;           // bit 0 left, bit 1 right, bit 2 middle
  // Presses and releases of each button since the driver last took them,
  // with the position of the last one (driver functions 5 and 6).
  uint16_t presses[3] = {}, releases[3] = {};
  int press_x[3] = {}, press_y[3] = {}, release_x[3] = {}, release_y[3] = {};
  // Motion in picture pixels since the driver last took it (function 0Bh).
  int32_t motion_x = 0, motion_y = 0;
  // Cleared by every change of the buttons, set when the driver has
  // reported the buttons to a program: a scripted click stays down until
  // the program has seen it.
  bool buttons_seen = true;
  // Set by the driver while it draws its own pointer, so the window hides
  // the host's.
  bool pointer_drawn = false;
};

MouseHardware& mouse_hardware();

// Moves the pointer to (x, y) on a picture of width x height, clamped to it.
void mouse_move_to(int x, int y, int width, int height);
// A button (0 left, 1 right, 2 middle) goes down or up.
void mouse_button(int button, bool down);

// Who hears of every move and button change: the mouse driver, which
// moves its pointer on the screen as its interrupt handler would.
void set_mouse_listener(void (*listener)());

}  // namespace qel
