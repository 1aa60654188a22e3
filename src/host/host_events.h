// How the host gets its turn while the program runs.  The machine has no
// threads: a host timer (100 times a second) sets EV_HOST in
// pending_events, and the next statement marker calls host_poll(), which
// brings the BIOS tick count up to date, runs the timer-tick interrupt
// 1Ch for every tick that passed, takes the input script's due steps and
// lets the display show the screen and take the host's events.  With the
// virtual clock or a speed limit EV_HOST stays set, so every statement is
// counted and no timer runs.  Waits (for a key, for ticks) call
// host_idle(), which shows the screen and sleeps until input comes.
#pragma once

namespace qel {

// Arms the timer or the per-statement polling; after display_init.
void host_events_start();

// At a statement marker with EV_HOST set.
void host_poll();
// The program waits: shows the screen and takes host events, sleeping at
// most max_ms for them.
void host_idle(int max_ms);
// Brings the tick count up to date; runs interrupt 1Ch and the script for
// every tick that passed since the last call.
void host_clock_ticks();

// A program gives up its time slice (interrupt 2Fh, 1680h), as a dialog
// does while it polls the keyboard and the mouse: the host sleeps until
// its next event or tick (the virtual clock moves on by one tick).
void host_time_slice();

// Waits until the BIOS tick count changes (the unit of the program's own
// waits), showing the screen meanwhile; returns early when a break is
// pending and stop_on_break is set.  With the virtual clock the count
// moves on by one at once.
void wait_next_tick(bool stop_on_break);

}  // namespace qel
