// What the window opcodes do in a graphics mode: opening, selecting,
// closing, moving and resizing windows, with the frames drawn again, the
// uncovered areas repainted or queued, and the current and drawing window
// kept right.  Window numbers are checked by the caller.
#pragma once

#include <cstdint>

#include "dialogs/boxes.h"

namespace qel {

void open_window(int n, const Box& outer, uint16_t flags);
// n 0..4; an unopened window is opened with its default geometry.
void select_window(int n);
// n 0..4; 0 only resets origin and clip rectangle.
void close_window(int n);
// n must be the current window.
void move_window(int n, int x, int y);
void size_window(int n, int w, int h);
// n 0..4: the desktop set up again, or window n opened again over the
// desktop's work area.
void full_window(int n);
// Fills the visible parts of an open window's work area and homes its
// text cursor.
void clear_window(int n);
void set_drawing_window(int n);

}  // namespace qel
