/*
 * Keeps the single mouse state that host events update and the driver reads and resets by
 * reference; the listener, if set, is called last, once the state is complete.
 */
#include "pc/mouse_hardware.h"

#include <algorithm>

namespace qel {

namespace {
MouseHardware mouse;
void (*listener)() = nullptr;
void tell_listener() {
  if (listener) listener();
}
}  // namespace

void set_mouse_listener(void (*l)()) { listener = l; }

MouseHardware& mouse_hardware() { return mouse; }

void mouse_move_to(int x, int y, int width, int height) {
  mouse.present = true;
  x = std::clamp(x, 0, std::max(width - 1, 0));
  y = std::clamp(y, 0, std::max(height - 1, 0));
  // Uses the clamped x before mouse.x is overwritten, so pushing past an edge adds nothing: at 639
  // of 640, a move to 700 counts 0.
  mouse.motion_x += x - mouse.x;
  mouse.motion_y += y - mouse.y;
  mouse.x = x;
  mouse.y = y;
  mouse.width = width;
  mouse.height = height;
  tell_listener();
}

void mouse_button(int button, bool down) {
  if (button < 0 || button > 2) return;
  mouse.present = true;
  uint8_t bit = uint8_t(1 << button);
  // A repeated state neither counts again nor clears buttons_seen.
  if (bool(mouse.buttons & bit) == down) return;
  mouse.buttons = uint8_t(down ? mouse.buttons | bit : mouse.buttons & ~bit);
  if (down) {
    mouse.presses[button]++;
    mouse.press_x[button] = mouse.x;
    mouse.press_y[button] = mouse.y;
  } else {
    mouse.releases[button]++;
    mouse.release_x[button] = mouse.x;
    mouse.release_y[button] = mouse.y;
  }
  mouse.buttons_seen = false;
  tell_listener();
}

}  // namespace qel
