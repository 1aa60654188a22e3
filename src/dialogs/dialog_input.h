// How a dialog waits for its answer: it polls the keyboard and the mouse,
// giving up its time slice (interrupt 2Fh, 1680h) while nothing happens.
// The pointer is shown while the dialog waits, whatever the program wants,
// and hidden again when it leaves (HidePointer; it comes back at the
// program's next mouse read only if the program wants it).
#pragma once

#include <cstdint>

namespace qel {

// The dialog starts to wait: the pointer is shown, pending keys are
// discarded and a button still held from before is let go.
void begin_dialog_input();
// Reads the mouse (screen/mouse.h's mouse_state) and takes a key if one
// is there; false when there is none.
bool poll_dialog_input(uint16_t* key);
// Nothing happened: the rest of the time slice goes to the host.  When no
// input can ever come, this is a wait for a key, which ends the run.
void dialog_idle();
// The dialog leaves: no button is down any more, and the pointer is hidden.
void end_dialog_input();
// The mouse's state is exactly the left button down.
bool left_click();

// The window manager's modal parts (menus, pop-ups, drags, the file
// selector) follow the pointer and the buttons.
constexpr uint16_t kLeftButton = 1, kRightButton = 2;
struct PointerSample {
  int x = 0, y = 0;       // screen pixels (driver units in text modes)
  uint16_t buttons = 0;   // bit 0 left, bit 1 right, bit 2 middle
  uint16_t keys = 0;      // the keyboard flags taken with it
};
// Reads the mouse, the pointer shown whatever the program wants.
PointerSample read_pointer();
// Reads the mouse as the program's own reads do (PollEvent): the pointer
// shown only if the program wants it.
PointerSample read_mouse_as_program();
// Waits until no button is down.
void wait_buttons_released();
// n changes of the BIOS tick count (a change to 0 at midnight is one),
// idling meanwhile (the repeat of a held scroll arrow).
void wait_ticks(int n);
// WaitEvent: until the tick count changes, or a break is pending; unlike
// dialog_idle it does not end the run when input has ended.
void wait_next_tick_or_break();
// The pointer's form while the window manager drags (4, the flat hand) and
// after it (0, the arrow).
void set_drag_pointer(bool dragging);

}  // namespace qel
