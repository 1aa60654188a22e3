// The graphics state opcodes: colours, write mode, palette, clip and origin.
#include "screen/graphics_state.h"

#include <algorithm>

#include "machine/machine.h"
#include "pc/interrupts.h"
#include "screen/drivers.h"

namespace qel {

namespace {
Rect times8(const Rect& r) {
  return Rect{int16_t(r.x1 * 8), int16_t(r.y1 * 8), int16_t(r.x2 * 8), int16_t(r.y2 * 8)};
}

// The far corner in 64 bits, so a size past the 32-bit range still ends at
// the screen's edge.
int far_corner(int32_t at, int32_t size) { return int(std::clamp<int64_t>(int64_t(at) + size - 1, INT32_MIN, INT32_MAX)); }
}  // namespace

void SetClip(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Rect& s = screen.screenRect;
  auto x = [&](int v) { return int16_t(std::clamp(v, int(s.x1), int(s.x2))); };
  auto y = [&](int v) { return int16_t(std::clamp(v, int(s.y1), int(s.y2))); };
  screen.clipRect = Rect{x(x1), y(y1), x(x2), y(y2)};
  screen.clipRect8 = times8(screen.clipRect);
}

void ResetClip() {
  screen.clipRect = screen.screenRect;
  screen.clipRect8 = times8(screen.clipRect);
}

void SetOrigin(int x, int y) {
  screen.originX = int16_t(x);
  screen.originY = int16_t(y);
}

void op_SetForeground() { screen.colors = uint16_t((screen.colors & 0xFF00) | (pop_int() & 0xFF)); }
void op_SetBackground() { screen.colors = uint16_t((screen.colors & 0x00FF) | (pop_int() & 0xFF) << 8); }

void op_SetWriteMode() {
  int m = pop_int();
  if (m < 0 || m > 4) return;
  screen.writeMode = uint16_t(m == 0 ? kWriteReplace : m);
  select_write_step();
}

// r >= 0: DAC register r gets red, green, blue; r < 0: the EGA palette
// register of r's low byte gets red's low byte.
void op_SetPalette() {
  int blue = pop_int(), green = pop_int(), red = pop_int(), r = pop_int();
  Regs regs;
  if (r >= 0) {
    regs.ax = 0x1010;
    regs.bx = uint16_t(r);
    regs.dx = uint16_t((red & 0xFF) << 8);
    regs.cx = uint16_t((green & 0xFF) << 8 | (blue & 0xFF));
  } else {
    regs.ax = 0x1000;
    regs.bx = uint16_t((red & 0xFF) << 8 | (r & 0xFF));
  }
  call_interrupt(0x10, regs);
}

void op_SetClipOp() {
  int y2 = pop_int(), x2 = pop_int(), y1 = pop_int(), x1 = pop_int();
  SetClip(x1, y1, x2, y2);
}

void op_SetClipSize() {
  int h = pop_int(), w = pop_int(), y = pop_int(), x = pop_int();
  SetClip(x, y, far_corner(x, w), far_corner(y, h));
}

void op_ResetClipOp() {
  SetOrigin(0, 0);
  ResetClip();
}

void op_SetOriginOp() {
  int y = pop_int(), x = pop_int();
  SetOrigin(x, y);
}

}  // namespace qel
