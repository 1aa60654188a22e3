// Interrupt 2Fh, the multiplex interrupt.  Only 1680h is answered (AL 0):
// a program with nothing to do gives up the rest of its time slice, and
// the host's idle routine gets the moment (a wait for its next event or
// tick; with the virtual clock, a tick passes).  Other functions change
// nothing, as when no resident program claims them.
#pragma once

namespace qel {

void multiplex_init();
// What releasing the time slice does (null: nothing).
void set_idle_handler(void (*handler)());

}  // namespace qel
