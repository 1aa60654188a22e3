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

}  // namespace qel
