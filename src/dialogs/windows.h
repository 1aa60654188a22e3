// The window manager: the desktop (window 0) and four numbered,
// overlapping windows with their frames, the stacking order, the current
// window (whose frame is active and whose text area graphics-mode text
// uses) and the drawing window (whose work area gives the drawing origin
// and clip rectangle).
#pragma once

#include <cstdint>

#include "dialogs/boxes.h"
#include "dialogs/saved_screen.h"
#include "screen/screen_state.h"

namespace qel {

// Window parts (flags and shown).
constexpr uint16_t kPartVSlider = 0x001, kPartVArrows = 0x002, kPartHSlider = 0x004, kPartHArrows = 0x008,
                   kPartTitle = 0x010, kPartClose = 0x020, kPartGadgetA = 0x040, kPartGadgetB = 0x080,
                   kPartInfo = 0x100, kPartSizeBox = 0x200;
constexpr uint16_t kDefaultWindowParts = 0x2FF;  // every part but the information line
constexpr int kWindows = 5;                      // 0 is the desktop
constexpr int kMinWindowSize = 30;

struct Slider {
  Box track, thumb;
  int16_t pos = 0, offset = 0, size = 0, length = 0;  // thousandths and pixels
};

struct WindowRecord {
  Box outer, work;
  Slider v, h;
  uint16_t flags = 0, shown = 0;
  uint16_t title = 0, info = 0;  // DOS blocks of the texts (0: none)
  // Graphics-mode text: the work area and the text cursor in it, a value
  // the window owns; while the window is current it is the screen's.
  TextArea text;
};

struct WindowTable {
  WindowRecord record[kWindows];
  uint8_t current = 0, drawing = 0;
  bool open[kWindows] = {};
  uint8_t z_order[4] = {};  // bottom to top; 0: empty
};
extern WindowTable windows;

// Gadget size: title bar and information line height, slider width.
int gadget_size();

// The record of window n as it is now (the current window's text cursor
// is the screen's until it stops being current).
WindowRecord& window_record(int n);

// Frame geometry: where each part of a window lies.
struct FrameParts {
  Box title, close, gadget_a, gadget_b, info;
  Box v_column, up, down, h_row, left, right, size_box;
};
FrameParts frame_parts(const WindowRecord& w);

// Stores the outer rectangle (at least 30 x 30), lays out the work area
// (widened or heightened when too small) and the sliders.
void lay_out(WindowRecord& w, const Box& outer);
// Recomputes the thumbs from position and size.
void place_thumbs(WindowRecord& w);
// Slider position of a thumb dragged to `offset` pixels into its track.
int slider_position(const Slider& s, int offset, bool vertical);

// Stacking order.
int top_window();
bool in_z_order(int n);
void raise_window(int n);
void remove_from_z_order(int n);
// The topmost window whose outer rectangle holds the point; 0 if none.
int window_at(int x, int y);
// The parts of `area` not covered by windows above n (for the desktop:
// by any window).
BoxList visible_parts(int n, const Box& area);

// Origin and clip rectangle from window n's work area; inside a
// WindowDrawing, once it ends.
void clip_to_window(int n);

// The window manager draws inside one of these: the neutral drawing state
// while it lasts, then the program's own back, with the origin and clip
// rectangle the operation gave the drawing window.
class WindowDrawing {
 public:
  WindowDrawing() = default;
  WindowDrawing(const WindowDrawing&) = delete;
  WindowDrawing& operator=(const WindowDrawing&) = delete;

 private:
  class ClipAfter {
   public:
    ClipAfter();
    ~ClipAfter();
  };
  ClipAfter clip_after_;      // destroyed last: sets what was asked meanwhile
  NeutralDrawingState neutral_;
};
// Window n becomes current: the text area of the old one is kept in its
// record and n's becomes the screen's.  Draws nothing.
void make_current(int n);

// The desktop record from the screen: below the menu bar when one exists.
void set_up_desktop_record();
// Every title and information block freed, every record cleared, no window
// open; for a graphics mode the desktop is set up as current and drawing
// window (a change of mode, clearing the variables).
void reset_windows(bool graphics);

// Menu bar height when one exists, else 0.
int menu_bar_height();

}  // namespace qel
