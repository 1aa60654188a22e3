// What the graphics drivers share: the write-mode steps, the save-under
// slot and the common end of a mode switch.
#include <algorithm>

#include "machine/far_memory.h"
#include "machine/hooks.h"
#include "machine/run_time_state.h"
#include "screen/cursor.h"
#include "screen/drivers.h"
#include "screen/fonts.h"
#include "screen/mouse.h"
#include "screen/save_area.h"

namespace qel {

namespace {
// Takes the masked bits from c and keeps the others: p 1100, c 1010, m 0110 gives 1010.
uint8_t replace(uint8_t p, uint8_t c, uint8_t m) { return uint8_t((p & ~m) | (c & m)); }
uint8_t or_in(uint8_t p, uint8_t c, uint8_t m) { return uint8_t(p | (c & m)); }
uint8_t xor_in(uint8_t p, uint8_t c, uint8_t m) { return uint8_t(p ^ (c & m)); }
uint8_t and_not(uint8_t p, uint8_t c, uint8_t m) { return uint8_t(p & ~(c & m)); }
// Setting the bits outside m to 1 before the AND leaves those bits of p as they were.
uint8_t and_in(uint8_t p, uint8_t c, uint8_t m) { return uint8_t(p & (c | ~m)); }
}  // namespace

CombineStep combine_packed = replace;
CombineStep combine_256 = replace;
KEPT_WITH_THE_RUN(combine_packed);
KEPT_WITH_THE_RUN(combine_256);

// The steps don't look at writeMode themselves, so a change of mode has no effect on them until
// this runs. An unlisted mode falls back to replace.
void select_write_step() {
  switch (screen.writeMode) {
    case kWriteOr: combine_packed = combine_256 = or_in; break;
    case kWriteXor: combine_packed = combine_256 = xor_in; break;
    case kWriteAnd: combine_packed = and_not, combine_256 = and_in; break;
    default: combine_packed = combine_256 = replace; break;
  }
}


SaveSlot save_slot;
KEPT_WITH_THE_RUN(save_slot);


// Clipping comes after the growth, so a rectangle one pixel outside still counts: with the screen
// starting at 0, columns -1 to -1 become 0 to 0. On false, save_slot keeps its old rectangle.
bool grow_save_rect(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Rect& s = screen.screenRect;
  x1 = std::max(x1 - 1, int(s.x1)), y1 = std::max(y1 - 1, int(s.y1));
  x2 = std::min(x2 + 1, int(s.x2)), y2 = std::min(y2 + 1, int(s.y2));
  if (x1 > x2 || y1 > y2) return false;
  save_slot.x1 = int16_t(x1), save_slot.y1 = int16_t(y1), save_slot.x2 = int16_t(x2), save_slot.y2 = int16_t(y2);
  return true;
}

void release_save_slot() { save_area_release(); }

void finish_mode_setup(bool graphics) {
  // Pixels per byte differ by mode: one in 13h, four in 4 and 5, eight otherwise. In mode 4, 80
  // bytes a row give 320 pixels.
  int width = screen.mode == 0x13 ? screen.bytesPerRow
              : screen.mode == 4 || screen.mode == 5 ? screen.bytesPerRow * 4
                                                      : screen.bytesPerRow * 8;
  screen.screenRect = Rect{0, 0, int16_t(width - 1), int16_t(screen.screenHeight - 1)};
  // The same bounds in eighths of a pixel: a last column of 639 becomes 5112.
  screen.screenRect8 = Rect{0, 0, int16_t((width - 1) * 8), int16_t((screen.screenHeight - 1) * 8)};
  screen.clipRect = screen.screenRect;
  screen.clipRect8 = screen.screenRect8;
  screen.originX = screen.originY = 0;
  screen.noWrap = screen.noScroll = 0;
  if (graphics) {
    // Foreground 15 in the low byte, background 0 in the high byte.
    screen.colors = 0x000F;
    screen.attribute = 7;
    screen.lineStyle = 0xFFFF;
    screen.lineWidth = 1;
    screen.lineJoin = kJoinBevel;
    screen.lineCap = kCapNone;
    std::copy_n(kDialogColorDefaults.begin(), 8, screen.dialogColors.begin());  // entry 8 is kept
    screen.writeMode = kWriteReplace;
    select_write_step();
    std::fill(std::begin(screen.fillPattern), std::end(screen.fillPattern), uint8_t(0xFF));
    // Needs screenHeight for the mode already set, as the choice of a built-in font can depend on
    // it; a loaded user font stays selected.
    SelectFont();
    // The whole-screen text area, until a window manager gives windows.
    screen.textAreaX = screen.textAreaY = 0;
    screen.textAreaW = int16_t(width);
    screen.textAreaH = int16_t(screen.screenHeight);
  }
  // Optional, and called for text modes too. It comes after the defaults above, so what it sets is
  // not overwritten by them.
  if (run_time_hooks.set_up_windows) run_time_hooks.set_up_windows(graphics);
  InitMouse();
  if (graphics) SetPointerForm(kFormArrow);  // after the reset, which may bring the driver's own form
  HomeCursor();
}

}  // namespace qel
