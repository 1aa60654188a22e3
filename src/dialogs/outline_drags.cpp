#include "dialogs/outline_drags.h"

#include <algorithm>

#include "dialogs/saved_screen.h"
#include "screen/draw_scope.h"
#include "screen/drivers.h"
#include "screen/graphics_state.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

// The dotted outline in XOR: drawn twice, it is gone.  Each side leaves
// out its end pixel, so every corner is drawn once.
void xor_outline(const Box& b) {
  int x1 = b.x, y1 = b.y, x2 = b.right() - 1, y2 = b.bottom() - 1;
  DrawScope scope;
  const DriverOps& d = screen.driver;
  d.DrawLine(x1, y1, x2, y1);
  d.DrawLine(x2, y1, x2, y2);
  d.DrawLine(x2, y2, x1, y2);
  d.DrawLine(x1, y2, x1, y1);
}

// Outline state: XOR, dotted, white on black, the whole screen.
template <class Next>
Box follow(Box box, Next next) {
  NeutralDrawingState neutral;
  screen.writeMode = kWriteXor;
  select_write_step();
  screen.lineStyle = 0xAAAA;
  screen.omitLastPixel = true;
  screen.colors = 0x000F;
  xor_outline(box);
  // The outline ends where the button is let go.
  for (bool held = true; held;) {
    PointerSample p = read_pointer();
    held = p.buttons & kLeftButton;
    Box moved = next(p);
    if (moved == box) {
      if (held) dialog_idle();
      continue;
    }
    xor_outline(box);
    box = moved;
    xor_outline(box);
  }
  xor_outline(box);
  HidePointer();
  return box;
}

int limit(int v, int low, int high) { return std::max(low, std::min(v, high)); }

}  // namespace

Box drag_outline(Box box, const Box& bounds, const PointerSample& start) {
  if (!(start.buttons & kLeftButton)) return box;
  int x0 = box.x, y0 = box.y;
  return follow(box, [&](const PointerSample& p) {
    Box b = box;
    b.x = int16_t(limit(x0 + p.x - start.x, bounds.x, bounds.right() - box.w));
    b.y = int16_t(limit(y0 + p.y - start.y, bounds.y, bounds.bottom() - box.h));
    return b;
  });
}

Box stretch_outline(Box box, int min_w, int min_h) {
  return follow(box, [&](const PointerSample& p) {
    Box b = box;
    b.w = int16_t(std::clamp(std::max(p.x - box.x, min_w), 0, 32766) + 1);
    b.h = int16_t(std::clamp(std::max(p.y - box.y, min_h), 0, 32766) + 1);
    return b;
  });
}

}  // namespace qel
