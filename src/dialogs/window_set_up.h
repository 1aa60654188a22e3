// What the screen and the start-up code ask of the window manager (through
// run_time_hooks, or directly from above).
#pragma once

namespace qel {

// The common set-up of a mode: no window open; for a graphics mode the
// menu bar freed and the desktop set up.
void set_up_windows(bool graphics);
// CLS in a graphics mode.
void clear_current_window();
void drawing_window_size(int* width, int* height);
// Clearing the variables: every window forgotten, the desktop current and
// drawing window again (the menu bar stays).
void forget_windows();

}  // namespace qel
