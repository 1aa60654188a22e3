#include "pc/mouse_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/mouse_hardware.h"
#include "pc/mouse_pointer.h"
#include "pc/video_card.h"

namespace qel {

namespace {

// The driver's own pointer after a reset: a plain arrow, hot spot at its tip.
constexpr uint16_t kArrowScreen[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                                       0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0x787F, 0xF87F, 0xFC7F};
constexpr uint16_t kArrowCursor[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                                       0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

struct Driver {
  bool has_mouse = false;  // a mouse answered the last reset
  int shown = -1;          // the pointer is on the screen at 0
  int x = 0, y = 0;        // position in driver units
  int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  int seen_x = -1, seen_y = -1;  // the host position the driver last took
  PointerShape shape;
  TextPointer text;
} d;

// The size of the driver's unit grid for the mode the card shows.
struct Grid {
  int width, height;
};
Grid grid() {
  const ScanFormat& f = video_card().format;
  if (f.kind == ScanKind::Text) return {8 * f.columns, 8 * f.rows};
  return {f.width == 320 ? 640 : f.width, f.height};
}

int scale(int v, int to, int from) { return from > 0 ? int(int64_t(v) * to / from) : v; }

void clamp_position() {
  d.x = std::clamp(d.x, d.min_x, d.max_x);
  d.y = std::clamp(d.y, d.min_y, d.max_y);
}

// Takes the host pointer's position when it has moved since last time.
void follow_host(bool always) {
  const MouseHardware& m = mouse_hardware();
  if (!always && m.x == d.seen_x && m.y == d.seen_y) return;
  d.seen_x = m.x, d.seen_y = m.y;
  Grid g = grid();
  d.x = scale(m.x, g.width, m.width);
  d.y = scale(m.y, g.height, m.height);
  clamp_position();
}

void redraw() {
  if (d.shown != 0 || !d.has_mouse) {
    erase_pointer();
    return;
  }
  const ScanFormat& f = video_card().format;
  if (f.kind == ScanKind::Text) draw_pointer(d.shape, d.text, d.x / 8, d.y / 8);
  else draw_pointer(d.shape, d.text, scale(d.x, f.width, grid().width), d.y);
}

void on_host_mouse() {
  int x = d.x, y = d.y;
  follow_host(false);
  if (d.x != x || d.y != y || (d.shown == 0 && !pointer_is_drawn())) redraw();
}

void reset(Regs& r) {
  d.shown = -1;
  erase_pointer();
  MouseHardware& m = mouse_hardware();
  d.has_mouse = m.present;
  Grid g = grid();
  d.min_x = d.min_y = 0;
  d.max_x = g.width - 1, d.max_y = g.height - 1;
  d.shape.hot_x = d.shape.hot_y = 0;
  std::memcpy(d.shape.screen_mask, kArrowScreen, sizeof kArrowScreen);
  std::memcpy(d.shape.cursor_mask, kArrowCursor, sizeof kArrowCursor);
  d.text = TextPointer{};
  follow_host(true);
  for (int b = 0; b < 3; b++) m.presses[b] = m.releases[b] = 0;
  m.motion_x = m.motion_y = 0;
  r.ax = d.has_mouse ? 0xFFFF : 0;
  r.bx = d.has_mouse ? 3 : 0;
}

// Functions 5 and 6: how often the button went down (up) since the last
// call, and where it was the last time.
void button_count(Regs& r, bool presses) {
  MouseHardware& m = mouse_hardware();
  int b = r.bx;
  r.ax = m.buttons;
  m.buttons_seen = true;
  if (b > 2) {
    r.bx = r.cx = r.dx = 0;
    return;
  }
  uint16_t& count = presses ? m.presses[b] : m.releases[b];
  Grid g = grid();
  r.bx = count;
  count = 0;
  r.cx = uint16_t(std::clamp(scale(presses ? m.press_x[b] : m.release_x[b], g.width, m.width), d.min_x, d.max_x));
  r.dx = uint16_t(std::clamp(scale(presses ? m.press_y[b] : m.release_y[b], g.height, m.height), d.min_y, d.max_y));
}

// Function 0Bh: motion since the last call in mickeys, 8 to 8 units
// across and 16 to 8 down.
void motion(Regs& r) {
  MouseHardware& m = mouse_hardware();
  Grid g = grid();
  r.cx = uint16_t(scale(m.motion_x, g.width, m.width));
  r.dx = uint16_t(2 * scale(m.motion_y, g.height, m.height));
  m.motion_x = m.motion_y = 0;
}

void set_range(Regs& r, int& low, int& high) {
  low = int16_t(r.cx), high = int16_t(r.dx);
  if (low > high) std::swap(low, high);
  clamp_position();
}

void graphics_pointer(Regs& r) {
  d.shape.hot_x = int16_t(r.bx);
  d.shape.hot_y = int16_t(r.cx);
  for (int i = 0; i < 16; i++) {
    d.shape.screen_mask[i] = peek16(r.es, uint16_t(r.dx + 2 * i));
    d.shape.cursor_mask[i] = peek16(r.es, uint16_t(r.dx + 32 + 2 * i));
  }
}

void int33(Regs& r) {
  follow_host(false);
  switch (r.ax) {
    case 0x00: reset(r); return;
    case 0x01: if (d.shown < 0) d.shown++; break;
    case 0x02: d.shown--; break;
    case 0x03:
      r.bx = mouse_hardware().buttons;
      r.cx = uint16_t(d.x);
      r.dx = uint16_t(d.y);
      mouse_hardware().buttons_seen = true;
      return;
    case 0x04:
      d.x = int16_t(r.cx), d.y = int16_t(r.dx);
      clamp_position();
      break;
    case 0x05: button_count(r, true); return;
    case 0x06: button_count(r, false); return;
    case 0x07: set_range(r, d.min_x, d.max_x); break;
    case 0x08: set_range(r, d.min_y, d.max_y); break;
    case 0x09: graphics_pointer(r); break;
    case 0x0A:
      if (r.bx != 0) return;  // the hardware cursor is the BIOS's
      d.text = TextPointer{r.cx, r.dx};
      break;
    case 0x0B: motion(r); return;
    default: return;
  }
  redraw();
}

}  // namespace

void mouse_driver_init() {
  d = Driver{};
  forget_pointer();
  const char* setting = std::getenv("QEL_MOUSE");
  if (setting && std::strcmp(setting, "none") == 0) {
    // No driver: the vector points at the IRET that ends its stub.
    FarPtr stub = stub_address(0x33);
    set_vector(0x33, far_ptr(far_seg(stub), uint16_t(far_off(stub) + 3)));
    set_mouse_listener(nullptr);
    return;
  }
  set_service(0x33, int33);
  set_mouse_listener(on_host_mouse);
}

}  // namespace qel
