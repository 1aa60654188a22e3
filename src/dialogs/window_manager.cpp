/*
 * Opens, selects, moves, sizes and closes windows by changing the shared table windows and
 * bringing the screen into line with it. What counts as visible follows from the stacking order,
 * so the order is put right before areas are uncovered and before the new top frame is drawn. When
 * the drawing window or its work area changes, clip_to_window is asked for the new origin and clip
 * rectangle.
 */
#include "dialogs/window_manager.h"

#include <algorithm>

#include "dialogs/event_buffer.h"
#include "dialogs/window_frames.h"
#include "dialogs/window_moves.h"
#include "dialogs/windows.h"
#include "machine/far_memory.h"
#include "screen/cursor.h"
#include "screen/graphics_state.h"

namespace qel {

namespace {

// The record's text area becomes the screen's when n is current (after its
// work area moved or its cursor was set).
void publish_text_area(int n) {
  // lay_out writes the record only; without this copy the next window_record call would overwrite
  // the new text area with the screen's old one.
  if (n == windows.current) screen.text_area() = windows.record[n].text;
}

void free_texts(WindowRecord& w) {
  if (w.title) far_release(w.title);
  if (w.info) far_release(w.info);
  w.title = w.info = 0;
}

// Quarters of the screen below the bar's height. With last_x 639, last_y 479 and a 16-row font,
// window 4 gets x 319, y 250, w 319, h 229.
Box default_geometry(int n) {
  int last_x = screen.screenRect.x2, last_y = screen.screenRect.y2;
  int t = screen.fontHeight + 5;
  int w = last_x / 2, h = (last_y - t) / 2;
  int x = (n == 2 || n == 4) ? w : 0, y = n >= 3 ? t + h : t;
  return Box{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
}

// What a window stops covering when it moves or changes size.
void uncover_rest(const Box& before, const Box& now) {
  BoxList gone(before);
  gone.subtract(now);
  for (const Box& piece : gone) uncover(piece);
}

}  // namespace

void open_window(int n, const Box& outer, uint16_t flags) {
  if (windows.open[n]) {
    // Opened again: its old place is uncovered first.
    Box old = windows.record[n].outer;
    // While n is in the order, visible_parts counts it as covering its old place.
    remove_from_z_order(n);
    windows.open[n] = false;
    uncover(old);
  }
  int old = windows.current;
  if (old != 0 && old != n) draw_frame(old, false);
  WindowRecord& w = window_record(n);
  // The mask keeps the ten kPart bits; lay_out reads flags, so they are set before it.
  w.flags = w.shown = uint16_t(flags & 0x3FF);
  lay_out(w, outer);
  w.text.textX = 0;
  w.text.textY = int16_t(screen.fontHeight - 1);
  windows.open[n] = true;
  raise_window(n);
  // make_current returns at once for the current window and would leave the screen's text area
  // stale.
  if (n == old) publish_text_area(n);
  else make_current(n);
  draw_frame(n, true);
  windows.drawing = uint8_t(n);
  clip_to_window(n);
  queue_redraw(w.work);
}

void select_window(int n) {
  windows.drawing = uint8_t(n);
  if (n == windows.current) {
    if (n == 0) set_up_desktop_record();
    return clip_to_window(n);
  }
  if (n != 0 && !windows.open[n]) return open_window(n, default_geometry(n), kDefaultWindowParts);
  if (windows.current != 0) draw_frame(windows.current, false);
  make_current(n);
  if (n == 0) {
    set_up_desktop_record();
    return clip_to_window(0);
  }
  const Box& work = windows.record[n].work;
  // Measured before raising, since afterwards nothing lies above n. If any part was hidden, the
  // whole work area is queued.
  BoxList before = visible_parts(n, work);
  bool was_whole = before.size() == 1 && before[0] == work;
  raise_window(n);
  draw_frame(n, true);
  clip_to_window(n);
  if (!was_whole) queue_redraw(work);
}

void close_window(int n) {
  if (n == 0) {
    SetOrigin(0, 0);
    return ResetClip();
  }
  windows.open[n] = false;
  // A window outside the order covers nothing, and its texts are kept.
  if (!in_z_order(n)) return;
  WindowRecord& w = window_record(n);
  Box area = w.outer;
  free_texts(w);
  remove_from_z_order(n);
  int top = top_window();
  make_current(top);
  uncover(area);
  if (top) draw_frame(top, true);
  if (windows.drawing == n) {
    windows.drawing = uint8_t(top);
    clip_to_window(top);
  }
}

void move_window(int n, int x, int y) {
  WindowRecord& w = window_record(n);
  if (menu_bar_height()) y = std::max(y, screen.fontHeight + 5);
  Box before = w.outer, work_before = w.work;
  lay_out(w, Box{clamp16(x), clamp16(y), w.outer.w, w.outer.h});
  // The pixels are copied before the frame is drawn, which could overwrite some not yet read.
  copy_work_pixels(work_before, w.work);
  draw_frame(n, true);
  uncover_rest(before, w.outer);
  publish_text_area(n);
  if (windows.drawing == n) clip_to_window(n);
}

void size_window(int n, int width, int height) {
  WindowRecord& w = window_record(n);
  Box before = w.outer, work_before = w.work;
  // Clamped before narrowing, as 70000 would become 4464.
  lay_out(w, Box{w.outer.x, w.outer.y, int16_t(std::clamp(width, 0, 32767)), int16_t(std::clamp(height, 0, 32767))});
  draw_frame(n, true);
  uncover_rest(before, w.outer);
  // The top left corner stays, so old contents remain valid: growing from 100 to 120 wide queues
  // only the new 20 columns.
  BoxList grown(w.work);
  grown.subtract(work_before);
  for (const Box& piece : grown) queue_redraw(piece);
  publish_text_area(n);
  if (windows.drawing == n) clip_to_window(n);
}

void full_window(int n) {
  if (n != 0) return open_window(n, windows.record[0].work, windows.record[n].flags);
  set_up_desktop_record();
  if (windows.drawing == 0) clip_to_window(0);
}

void clear_window(int n) {
  if (!windows.open[n]) return;
  clear_work_area(n, screen.background());
  WindowRecord& w = window_record(n);
  w.text.textX = 0;
  w.text.textY = int16_t(screen.fontHeight - 1);
  publish_text_area(n);
}

void set_drawing_window(int n) {
  windows.drawing = uint8_t(n);
  clip_to_window(n);
}

}  // namespace qel
