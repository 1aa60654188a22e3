// How the modal parts of the window manager and the dialogs read the user:
// the pointer through the mouse driver, keys through the keyboard BIOS,
// and the ticks they wait between two looks.
#pragma once

#include <cstdint>

namespace qel {

constexpr uint16_t kLeftButton = 1, kRightButton = 2;

struct PointerSample {
  int x = 0, y = 0;       // screen pixels
  uint16_t buttons = 0;   // bit 0 left, bit 1 right, bit 2 middle
  uint16_t keys = 0;      // the keyboard flags taken with it
};

// Reads the mouse (the pointer shown while the user is asked).
PointerSample read_pointer();
// Waits until no button is down.
void wait_buttons_released();
// One tick passes, the host having its turn; a pending break ends it early
// (WaitEvent).
void wait_one_tick();
// A modal dialog waits for the user: one tick, but when no input can ever
// come (the end of standard input and of the input script) the run ends
// as a wait for a key ends it.
void wait_for_user();
// n changes of the BIOS tick count (a change to 0 at midnight is one), as
// a dialog waits.
void wait_ticks(int n);
// The pointer's form while the window manager drags (4, the flat hand) and
// after (0, the arrow).
void set_drag_pointer(bool dragging);

}  // namespace qel
