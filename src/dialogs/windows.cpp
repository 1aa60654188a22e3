/*
 * Holds the window table and derives geometry, stacking, visibility and clipping from it. lay_out
 * turns an outer box and the flags already in the record into a work area, slider tracks and
 * thumbs, while visible_parts combines the outer boxes with z_order. The current window's text
 * area lives in the screen state, and window_record and make_current carry it to and from the
 * records. Clip requests made during a WindowDrawing wait until the outermost one ends.
 */
#include "dialogs/windows.h"

#include <algorithm>

#include "dialogs/event_buffer.h"
#include "dialogs/menu_bar.h"
#include "machine/far_memory.h"
#include "screen/graphics_state.h"

namespace qel {

WindowTable windows;

int gadget_size() { return screen.fontHeight + 4; }

int menu_bar_height() { return menu_bar_exists() ? screen.fontHeight + 4 : 0; }

WindowRecord& window_record(int n) {
  WindowRecord& w = windows.record[n];
  // This overwrites the record's copy, so a caller that changes the current window's text must
  // also store it in the screen's text area.
  if (n == windows.current) w.text = screen.text_area();
  return w;
}

namespace {

// Positions and sizes far beyond any screen are held to a range in which
// the frame arithmetic cannot overflow 16 bits.
constexpr int kFarthest = 8192;
int16_t position(int v) { return int16_t(std::clamp(v, -kFarthest, kFarthest)); }
int16_t extent(int v) { return int16_t(std::clamp(v, kMinWindowSize, kFarthest)); }

void place_thumb(Slider& s, bool vertical) {
  int track = vertical ? s.track.h : s.track.w;
  // Two pixels stay free at each end, and a thumb is at least half a gadget long. Track 104, size
  // 250 and pos 500 give length 25, room 75 and offset 39.
  int length = std::max(s.size * (track - 4) / 1000, gadget_size() / 2);
  int room = track - length - 4;
  s.length = int16_t(length);
  s.offset = int16_t(room > 0 ? s.pos * room / 1000 + 2 : 2);
  Box thumb = vertical ? Box{int16_t(s.track.x + 2), int16_t(s.track.y + s.offset), int16_t(s.track.w - 4), s.length}
                       : Box{int16_t(s.track.x + s.offset), int16_t(s.track.y + 2), s.length, int16_t(s.track.h - 4)};
  // In a track too short for the minimum length, the thumb is cut to fit.
  s.thumb = intersection(thumb, s.track);
}

}  // namespace

FrameParts frame_parts(const WindowRecord& w) {
  FrameParts p;
  int g = gadget_size();
  const Box& o = w.outer;
  const Box& k = w.work;
  int16_t g16 = int16_t(g);
  // Starts inside the one-pixel border; the information line moves up when there is no title.
  int y = o.y + 1;
  if (w.flags & kPartTitle) {
    p.title = Box{int16_t(o.x + 1), int16_t(y), int16_t(o.w - 2), g16};
    if (w.flags & kPartClose) p.close = Box{p.title.x, p.title.y, g16, g16};
    int right = p.title.right();
    // Gadget A takes the rightmost square, and B the next one to its left, or the rightmost when A
    // is absent.
    if (w.flags & kPartGadgetA) p.gadget_a = Box{int16_t(right -= g), p.title.y, g16, g16};
    if (w.flags & kPartGadgetB) p.gadget_b = Box{int16_t(right -= g), p.title.y, g16, g16};
    y += g;
  }
  if (w.flags & kPartInfo) p.info = Box{int16_t(o.x + 1), int16_t(y), int16_t(o.w - 2), g16};
  if (w.flags & kPartVSlider) {
    p.v_column = Box{int16_t(k.right()), k.y, g16, k.h};
    if (w.flags & kPartVArrows) {
      p.up = Box{p.v_column.x, k.y, g16, g16};
      p.down = Box{p.v_column.x, int16_t(k.bottom() - g), g16, g16};
    }
  }
  if (w.flags & kPartHSlider) {
    p.h_row = Box{k.x, int16_t(k.bottom()), k.w, g16};
    if (w.flags & kPartHArrows) {
      p.left = Box{k.x, p.h_row.y, g16, g16};
      p.right = Box{int16_t(k.right() - g), p.h_row.y, g16, g16};
    }
  }
  if (w.flags & kPartSizeBox) p.size_box = Box{int16_t(k.right()), int16_t(k.bottom()), g16, g16};
  return p;
}

void lay_out(WindowRecord& w, const Box& outer) {
  int g = gadget_size();
  Box o{position(outer.x), position(outer.y), extent(outer.w), extent(outer.h)};
  int top = 1 + (w.flags & kPartTitle ? g : 0) + (w.flags & kPartInfo ? g : 0);
  // A size box alone reserves the full column and row, as a slider would.
  int right = 1 + (w.flags & (kPartVSlider | kPartSizeBox) ? g : 0);
  int bottom = 1 + (w.flags & (kPartHSlider | kPartSizeBox) ? g : 0);
  // A work area at least 16 pixels wide and two text lines high.
  o.w = int16_t(std::max(int(o.w), 1 + 16 + right));
  // With a 16-row font and the default parts this is at least 21 + 32 + 21 = 74.
  o.h = int16_t(std::max(int(o.h), top + 2 * screen.fontHeight + bottom));
  w.outer = o;
  w.work = Box{int16_t(o.x + 1), int16_t(o.y + top), int16_t(o.w - 1 - right), int16_t(o.h - top - bottom)};
  // frame_parts places the sliders against the work area's edges, so w.work must be stored first.
  FrameParts p = frame_parts(w);
  w.v.track = p.v_column;
  if (w.flags & kPartVArrows) w.v.track = Box{p.v_column.x, int16_t(p.v_column.y + g), p.v_column.w, int16_t(p.v_column.h - 2 * g)};
  w.h.track = p.h_row;
  if (w.flags & kPartHArrows) w.h.track = Box{int16_t(p.h_row.x + g), p.h_row.y, int16_t(p.h_row.w - 2 * g), p.h_row.h};
  place_thumbs(w);
  w.text.textAreaX = w.work.x;
  w.text.textAreaY = w.work.y;
  w.text.textAreaW = w.work.w;
  w.text.textAreaH = w.work.h;
}

void place_thumbs(WindowRecord& w) {
  place_thumb(w.v, true);
  place_thumb(w.h, false);
}

int slider_position(const Slider& s, int offset, bool vertical) {
  int track = vertical ? s.track.h : s.track.w;
  int room = track - s.length - 4;
  // A thumb that cannot move keeps its position, which also avoids dividing by zero. Otherwise
  // this inverts place_thumb up to rounding: offset 39 with room 75 gives 493 for an original 500.
  if (room <= 0) return s.pos;
  return std::clamp((offset - 2) * 1000 / room, 0, 1000);
}

// ---- Stacking order ----
int top_window() { return windows.z_order[3]; }

bool in_z_order(int n) {
  // Zero marks an empty slot, so it must not be found as a window.
  return n != 0 && std::find(std::begin(windows.z_order), std::end(windows.z_order), n) != std::end(windows.z_order);
}

void remove_from_z_order(int n) {
  uint8_t* z = windows.z_order;
  for (int i = 0; i < 4; i++) {
    if (z[i] != n) continue;
    // Lower entries shift up to keep the top window in slot 3: 1 2 3 4 without 3 becomes 0 1 2 4.
    for (int j = i; j > 0; j--) z[j] = z[j - 1];
    z[0] = 0;
    return;
  }
}

void raise_window(int n) {
  if (n == 0) return;  // the desktop never enters the order
  uint8_t* z = windows.z_order;
  int slot = 0;  // a window not in the order pushes out the bottom entry
  for (int i = 0; i < 4; i++)
    if (z[i] == n) slot = i;
  // Raising 1 in 0 1 2 4 gives 0 2 4 1. For a window not yet in the order, slot 0 is empty, as
  // there are only four windows.
  for (int i = slot; i < 3; i++) z[i] = z[i + 1];
  z[3] = uint8_t(n);
}

int window_at(int x, int y) {
  for (int i = 3; i >= 0; i--) {
    int n = windows.z_order[i];
    if (n && windows.record[n].outer.contains(x, y)) return n;
  }
  return 0;
}

BoxList visible_parts(int n, const Box& area) {
  if (n != 0 && !in_z_order(n)) return BoxList{};
  BoxList list(area);
  // Every window lies above the desktop. For others, the mark is set after the subtraction, so a
  // window does not hide itself.
  bool above = n == 0;
  for (int n2 : windows.z_order) {
    if (above && n2) list.subtract(windows.record[n2].outer);
    if (n2 == n) above = true;
  }
  return list;
}

// ---- Current and drawing window ----
namespace {
int drawing_depth;
// -1 means no request, since 0 is the desktop; a later request replaces an earlier one.
int pending_clip = -1;

void apply_clip(int n) {
  const Box& k = windows.record[n].work;
  SetOrigin(k.x, k.y);
  // SetClip takes inclusive corners, hence the - 1.
  SetClip(k.x, k.y, k.right() - 1, k.bottom() - 1);
}
}  // namespace

void clip_to_window(int n) {
  if (drawing_depth) pending_clip = n;
  else apply_clip(n);
}

WindowDrawing::ClipAfter::ClipAfter() { drawing_depth++; }

WindowDrawing::ClipAfter::~ClipAfter() {
  // Nested drawings only lower the count and leave the request to the outermost.
  if (--drawing_depth || pending_clip < 0) return;
  apply_clip(pending_clip);
  pending_clip = -1;
}

void make_current(int n) {
  if (n == windows.current) return;
  // Saved before current changes, or the old window's cursor would be lost.
  windows.record[windows.current].text = screen.text_area();
  windows.current = uint8_t(n);
  screen.text_area() = windows.record[n].text;
}

// ---- Set-up ----
void set_up_desktop_record() {
  WindowRecord& d = window_record(0);
  const Rect& s = screen.screenRect;
  int bar = menu_bar_height();
  // The far corner of screenRect belongs to the screen, so 0 to 639 gives a width of 640.
  d.outer = box_of_corners(s.x1, s.y1, s.x2 + 1, s.y2 + 1);
  d.work = box_of_corners(s.x1, s.y1 + bar, s.x2 + 1, s.y2 + 1);
  d.text.textAreaX = d.work.x;
  d.text.textAreaY = d.work.y;
  d.text.textAreaW = d.work.w;
  d.text.textAreaH = d.work.h;
  if (windows.current == 0) screen.text_area() = d.text;
  windows.open[0] = true;
}

void reset_windows(bool graphics) {
  for (WindowRecord& w : windows.record) {
    if (w.title) far_release(w.title);
    if (w.info) far_release(w.info);
  }
  // The text area outlives the cleared table and passes to the desktop, which is now current.
  TextArea text = screen.text_area();
  windows = WindowTable{};
  windows.record[0].text = text;
  flush_redraws();
  clear_event();
  // In a text mode the desktop record keeps empty boxes and is not marked open.
  if (!graphics) return;
  set_up_desktop_record();
  clip_to_window(0);
}

}  // namespace qel
