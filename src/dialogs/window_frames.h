// Drawing what the window manager owns on the screen: frames, the desktop
// and cleared work areas, each clipped to the parts where it can be seen.
// Callers hide the pointer and make the drawing state neutral first.
#pragma once

#include "dialogs/boxes.h"

namespace qel {

// Window n's frame (n 1..4), active (raised parts, patterned title bar) or
// inactive (flat), where it is visible inside `area`.
void draw_frame(int n, bool active, const Box& area);
void draw_frame(int n, bool active);
// The close box drawn pressed (or released again), on the current window.
void draw_close_box(int n, bool pressed);
// One slider of window n (after its position or size changed).
void draw_slider(int n, bool vertical);
// The desktop's pattern and colours where the desktop shows inside `area`.
void fill_desktop(const Box& area);
// Window n's work area where it is visible: the desktop's pattern, or the
// background colour for a window.
void clear_work_area(int n, uint8_t background);
// An area windows stopped covering: the frames beneath it are drawn again,
// the desktop under it filled, and the area queued for the program to
// repaint.
void uncover(const Box& area);

// The screen as a box.
Box screen_box();

}  // namespace qel
