#include "dialogs/event_poll.h"

#include <algorithm>

#include "dialogs/event_buffer.h"
#include "dialogs/dialog_input.h"
#include "dialogs/menu_bar.h"
#include "dialogs/menu_tracking.h"
#include "dialogs/outline_drags.h"
#include "dialogs/window_frames.h"
#include "dialogs/windows.h"
#include "machine/errors.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "screen/screen_state.h"
#include "system/keyboard.h"

namespace qel {

namespace {

constexpr uint16_t kKeyF1 = 0x3B00;

void report(uint16_t kind, int p1 = 0, int p2 = 0) {
  event[kEvKind] = kind;
  event[kEvParam1] = uint16_t(p1);
  event[kEvParam2] = uint16_t(p2);
}

void report_choice(const MenuChoice& c) {
  event[kEvValue] = uint16_t(c.subscript);
  report(kEventMenu, c.menu, c.item);
}

void menu_by_keyboard() {
  MenuChoice c;
  if (track_menu_bar(true, PointerSample{}, &c)) report_choice(c);
}

// Drags follow the left button; one another button started ends at once.
bool dragging(const PointerSample& p) { return p.buttons & kLeftButton; }

Box drag_bounds() {
  Box s = screen_box();
  int top = menu_bar_height() ? screen.fontHeight + 5 : 0;
  return box_of_corners(s.x, top, s.right(), s.bottom());
}

void drag_title(const WindowRecord& w, const PointerSample& p) {
  Box moved = w.outer;
  if (dragging(p)) {
    set_drag_pointer(true);
    moved = drag_outline(w.outer, drag_bounds(), p);
    set_drag_pointer(false);
  }
  report(kEventMove, moved.x, moved.y);
}

void drag_size_box(const WindowRecord& w, const PointerSample& p) {
  Box sized = w.outer;
  if (dragging(p)) {
    set_drag_pointer(true);
    sized = stretch_outline(w.outer, kMinWindowSize - 1, kMinWindowSize - 1);
    set_drag_pointer(false);
  }
  report(kEventSize, sized.w, sized.h);
}

void drag_thumb(const Slider& s, bool vertical, const PointerSample& p) {
  int pos = s.pos;
  if (dragging(p)) {
    Box bounds = vertical ? Box{s.thumb.x, int16_t(s.track.y + 2), s.thumb.w, int16_t(s.track.h - 4)}
                          : Box{int16_t(s.track.x + 2), s.thumb.y, int16_t(s.track.w - 4), s.thumb.h};
    Box moved = drag_outline(s.thumb, bounds, p);
    pos = slider_position(s, vertical ? moved.y - s.track.y : moved.x - s.track.x, vertical);
  }
  report(vertical ? kEventVThumb : kEventHThumb, pos);
}

// The close box is drawn pressed until the button is let go.
void press_close_box(int n) {
  draw_close_box(n, true);
  wait_buttons_released();
  draw_close_box(n, false);
  report(kEventClose);
}

// A click on a part of the current window; false when it hits none.
bool click_on_window(int n, const PointerSample& p) {
  const WindowRecord& w = window_record(n);
  FrameParts f = frame_parts(w);
  int x = p.x, y = p.y;
  // A part that is not shown is plain frame: it is not hit.
  auto on = [&](uint16_t parts, const Box& b) { return (w.flags & w.shown & parts) == parts && b.contains(x, y); };
  constexpr uint16_t kVArrows = kPartVSlider | kPartVArrows, kHArrows = kPartHSlider | kPartHArrows;
  WindowDrawing scope;
  if (w.work.contains(x, y)) report(kEventWork);
  else if (on(kPartClose, f.close)) press_close_box(n);
  else if (on(kPartGadgetA, f.gadget_a)) report(kEventGadgetA);
  else if (on(kPartGadgetB, f.gadget_b)) report(kEventGadgetB);
  else if (on(kVArrows, f.up)) report(kEventUp);
  else if (on(kVArrows, f.down)) report(kEventDown);
  else if (on(kPartVSlider, w.v.thumb)) drag_thumb(w.v, true, p);
  else if (on(kPartVSlider, w.v.track)) report(y < w.v.thumb.y ? kEventPageUp : kEventPageDown);
  else if (on(kHArrows, f.left)) report(kEventLeft);
  else if (on(kHArrows, f.right)) report(kEventRight);
  else if (on(kPartHSlider, w.h.thumb)) drag_thumb(w.h, false, p);
  else if (on(kPartHSlider, w.h.track)) report(x < w.h.thumb.x ? kEventPageLeft : kEventPageRight);
  else if (on(kPartSizeBox, f.size_box)) drag_size_box(w, p);
  else if (on(kPartTitle, f.title)) drag_title(w, p);
  else if (on(kPartInfo, f.info)) report(kEventInfo);
  else return false;
  return true;
}

void click(const PointerSample& p) {
  if (menu_bar_exists() && p.y >= 0 && p.y < menu_bar_height()) {
    MenuChoice c;
    if (track_menu_bar(false, p, &c)) report_choice(c);
    return;
  }
  int n = windows.current;
  if (n != 0 && click_on_window(n, p)) return;
  report(kEventClick, window_at(p.x, p.y));
}

}  // namespace

void poll_event() {
  clear_event();
  if (screen.textMode) return;
  event[kEvWindow] = windows.current;
  PointerSample p = read_mouse_as_program();
  event[kEvMouseX] = uint16_t(p.x);
  event[kEvMouseY] = uint16_t(p.y);
  event[kEvButtons] = p.buttons;
  event[kEvMouseKeys] = p.keys;
  Box r;
  if (take_redraw(&r)) {
    event[7] = uint16_t(r.x), event[8] = uint16_t(r.y), event[9] = uint16_t(r.w), event[10] = uint16_t(r.h);
    event[kEvKind] = kEventRedraw;
    return;
  }
  uint16_t key;
  if (poll_key(&key)) {
    event[kEvKey] = key;
    if (key == kKeyF1 && menu_bar_exists()) return menu_by_keyboard();
    event[kEvKind] = kEventKey;
    return;
  }
  if (p.buttons) click(p);
}

// 903.
void op_PollEvent() { poll_event(); }

// 837: polls until an event comes, a break is pending or ten ticks passed.
void op_WaitEvent() {
  poll_event();
  for (int ticks = 0; event[kEvKind] == kEventNone && ticks < 10 && !screen.textMode; ticks++) {
    if (pending_events & EV_BREAK) return;
    wait_next_tick_or_break();
    poll_event();
  }
}

// 838: i → event word i, 0 beyond the buffer (compared unsigned).  Words
// are signed (coordinates left of the screen, a pop-up's refusal), but the
// key is a BIOS key code, as the key opcodes give it.
void op_EventWord() {
  uint32_t i = uint32_t(pop_int());
  if (i >= kEventWords) return push_int(0);
  push_int(i == kEvKey ? int32_t(event[i]) : int32_t(int16_t(event[i])));
}

// 931.
void op_FlushRedraws() { flush_redraws(); }

// 832: x, y, w, h, bx, by, bw, bh → y', x' (x' on top).
void op_DragBox() {
  int32_t bh = pop_int(), bw = pop_int(), by = pop_int(), bx = pop_int();
  int32_t h = pop_int(), w = pop_int(), y = pop_int(), x = pop_int();
  Box moved{clamp16(x), clamp16(y), clamp16(w), clamp16(h)};
  if (!screen.textMode) {
    if (bw == 0 && bh == 0) bw = screen.screenRect.x2, bh = screen.screenRect.y2;
    set_drag_pointer(true);
    moved = drag_outline(moved, Box{clamp16(bx), clamp16(by), clamp16(bw), clamp16(bh)}, read_pointer());
    set_drag_pointer(false);
  }
  push_int(moved.y);
  push_int(moved.x);
}

// 833: x, y, mw, mh → h', w' (w' on top).
void op_StretchBox() {
  int32_t mh = pop_int(), mw = pop_int(), y = pop_int(), x = pop_int();
  int32_t w = mw, h = mh;
  if (!screen.textMode) {
    int16_t min_w = clamp16(mw), min_h = clamp16(mh);
    Box b = stretch_outline(Box{clamp16(x), clamp16(y), clamp16(min_w + 1), clamp16(min_h + 1)}, min_w, min_h);
    w = b.w - 1, h = b.h - 1;
  }
  push_int(h);
  push_int(w);
}

// 933: polls, and calls the procedure set for the kind of event found.
void op_on_event() {
  if (event_procedure_running()) return;
  poll_event();
  int kind = int16_t(event[kEvKind]);
  if (kind == kEventNone) return;
  int slot = kind == kEventKey ? 1 : kind == kEventClick || kind == kEventWork || kind < 0 ? 3 : kind == kEventMenu ? 2 : 0;
  FarPtr procedure = errors.handler[slot];
  if (far_seg(procedure)) call_event_procedure(procedure);
}

}  // namespace qel
