// The window opcodes.  Operands come off the value stack in pushing order;
// window coordinates are screen pixels, without the drawing origin.  In a
// text mode every window opcode takes its operands and gives results that
// change nothing (no window, no drawing, no error), so the value stack
// stays as the program expects.
#include <algorithm>

#include "dialogs/boxes.h"
#include "dialogs/string_operands.h"
#include "dialogs/window_frames.h"
#include "dialogs/window_manager.h"
#include "dialogs/window_texts.h"
#include "dialogs/windows.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "screen/fonts.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

bool text_mode() { return screen.textMode != 0; }

// Window numbers are compared unsigned, so a negative one is out of range.
int window_number(int32_t n, int first) {
  if (uint32_t(n) > 4 || n < first) raise(kErrWrongWindow);
  return n;
}

// The current window, else error 50.
int current_window(int32_t n) {
  window_number(n, 1);
  if (n != windows.current) raise(kErrNotTopped);
  return n;
}

// The opcodes of one window number, 0 to 4.
void with_window(void (*action)(int)) {
  int32_t n = pop_int();
  if (text_mode()) return;
  window_number(n, 0);
  WindowDrawing scope;
  action(n);
}

// Rectangles handed to FirstRect and NextRect: a list of the program's
// own, undisturbed by what the window manager builds meanwhile.
BoxList program_list;
int program_next;

void push_box(const Box& b) {
  push_int(b.h);
  push_int(b.w);
  push_int(b.y);
  push_int(b.x);
}

void push_next_box() { push_box(program_next < program_list.size() ? program_list[program_next++] : Box{}); }

void set_window_text(bool info) {
  FarPtr text_owner = pop_far();
  int32_t n = pop_int();
  std::string text = take_zero_terminated(text_owner);
  if (text_mode()) return;
  window_number(n, 1);
  WindowRecord& w = window_record(n);
  replace_window_text(info ? &w.info : &w.title, text);
  if (n != windows.current || !windows.open[n]) return;
  WindowDrawing scope;
  draw_frame(n, true);
}

}  // namespace

// 680: n, x, y, w, h, flags.
void op_OpenWindow() {
  int32_t flags = pop_int(), h = pop_int(), w = pop_int(), y = pop_int(), x = pop_int(), n = pop_int();
  if (text_mode()) return;
  window_number(n, 1);
  Box outer{clamp16(x), clamp16(y),
            int16_t(std::clamp(w, 0, 32767)), int16_t(std::clamp(h, 0, 32767))};
  WindowDrawing scope;
  open_window(n, outer, uint16_t(flags));
}

// 827 and 679, 828, 814, 900, 831, 927: n (0..4).
void op_SelectWindow() { with_window(select_window); }
void op_SelectWindowOp() { with_window(select_window); }
void op_CloseWindow() { with_window(close_window); }
void op_SetDrawingWindow() { with_window(set_drawing_window); }
// The drawing window stays.
void op_ClipToWindow() { with_window(clip_to_window); }
void op_ClearWindow() { with_window(clear_window); }
void op_FullWindow() { with_window(full_window); }

// 829: n, x, y.
void op_MoveWindow() {
  int32_t y = pop_int(), x = pop_int(), n = pop_int();
  if (text_mode()) return;
  current_window(n);
  WindowDrawing scope;
  move_window(n, x, y);
}

// 830: n, w, h.
void op_SizeWindow() {
  int32_t h = pop_int(), w = pop_int(), n = pop_int();
  if (text_mode()) return;
  current_window(n);
  WindowDrawing scope;
  size_window(n, w, h);
}

// 841 and 842: n, text.
void op_SetWindowTitle() { set_window_text(false); }
void op_SetWindowInfo() { set_window_text(true); }

// 843: i → a field of the drawing window; numbers beyond the fields give
// i - 20 (compared unsigned, so a negative i does too).
void op_WindowGet() {
  uint32_t i = uint32_t(pop_int());
  const WindowRecord& w = window_record(windows.drawing);
  int32_t v;
  switch (i) {
    case 0: v = w.outer.x; break;
    case 1: v = w.outer.y; break;
    case 2: v = w.outer.w; break;
    case 3: v = w.outer.h; break;
    case 4: v = w.work.x; break;
    case 5: v = w.work.y; break;
    case 6: v = w.work.w; break;
    case 7: v = w.work.h; break;
    case 8: v = w.v.pos; break;
    case 9: v = w.v.size; break;
    case 10: v = w.h.pos; break;
    case 11: v = w.h.size; break;
    case 12: v = w.flags; break;
    case 13: v = w.shown; break;
    case 14: v = screen.fontHeight; break;
    case 15: v = int32_t(screen.fontPointer); break;
    case 16: case 17: case 18: case 19: v = windows.z_order[19 - i]; break;
    default: v = int32_t(i - 20); break;
  }
  push_int(v);
}

// 844: i, value.
void op_WindowSet() {
  int32_t value = pop_int();
  uint32_t i = uint32_t(pop_int());
  if (text_mode()) return;
  int n = windows.drawing;
  WindowRecord& w = window_record(n);
  bool shows = n != 0 && windows.open[n];
  if (i >= 8 && i <= 11) {
    Slider& s = i < 10 ? w.v : w.h;
    (i % 2 == 0 ? s.pos : s.size) = int16_t(std::clamp(value, 0, 1000));
    place_thumbs(w);
    if (shows && n == windows.current) {
      WindowDrawing scope;
      draw_slider(n, i < 10);
    }
  } else if (i == 13) {
    w.shown = uint16_t(value & w.flags);
    if (shows) {
      WindowDrawing scope;
      draw_frame(n, n == windows.current);
    }
  } else if (i == 14) {
    // Glyphs of more than 255 rows are not fonts any frame could hold.
    screen.userFontHeight = uint16_t(std::clamp(value, 0, 255));
    SelectFont();
  } else if (i == 15) {
    set_user_font(FarPtr(value));
  }
}

// 908: x, y → the topmost window there, 0 if none.
void op_WindowAt() {
  int32_t y = pop_int(), x = pop_int();
  push_int(text_mode() ? 0 : window_at(x, y));
}

// 839: n → x, y, w, h (x on top): the first piece of n's visible work area.
void op_FirstRect() {
  int32_t n = pop_int();
  program_list = BoxList{};
  program_next = 0;
  if (!text_mode()) program_list = visible_parts(window_number(n, 0), windows.record[n].work);
  push_next_box();
}

// 840: → the next piece; four zeros after the last.
void op_NextRect() { push_next_box(); }

// 834: x1, y1, w1, h1 and references to x2, y2, w2, h2 → -1 when the two
// rectangles meet (the second becomes their intersection), else 0.
void op_IntersectRects() {
  FarPtr rh = pop_far(), rw = pop_far(), ry = pop_far(), rx = pop_far();
  int64_t h1 = pop_int(), w1 = pop_int(), y1 = pop_int(), x1 = pop_int();
  int64_t x2 = int32_t(peek32(rx)), y2 = int32_t(peek32(ry)), w2 = int32_t(peek32(rw)), h2 = int32_t(peek32(rh));
  int64_t left = std::max(x1, x2), top = std::max(y1, y2);
  int64_t right = std::min(x1 + w1, x2 + w2), bottom = std::min(y1 + h1, y2 + h2);
  if (right <= left || bottom <= top) return push_int(0);
  poke32(rx, uint32_t(left));
  poke32(ry, uint32_t(top));
  poke32(rw, uint32_t(right - left));
  poke32(rh, uint32_t(bottom - top));
  push_int(-1);
}

}  // namespace qel
