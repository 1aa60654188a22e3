// The graphics-mode writer: runs of characters drawn as glyphs in the
// current window's text area, with wrap and scroll by whole text lines.
#include <algorithm>

#include "machine/machine.h"
#include "screen/glyph_renderer.h"
#include "screen/output.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

void line_feed() {
  int fh = screen.fontHeight;
  if (screen.textY + fh < screen.textAreaH) {
    screen.textY = int16_t(screen.textY + fh);
    return;
  }
  if (screen.noScroll) return;
  HidePointer();
  // The whole text area moves: the work of many instructions, for the
  // fuzzing build's budget (a planar scroll is some 150 KB of card writes
  // through the graphics controller).
  charge_budget(uint64_t(screen.textAreaW) * uint64_t(screen.textAreaH) / 32);
  screen.driver.ScrollUp(screen.textAreaX, screen.textAreaY, screen.textAreaW, screen.textAreaH);
  screen.scrollCount++;
}

bool is_control(uint8_t c) {
  return screen.controlLimit && (c == '\r' || c == '\n' || c == '\b' || c == 7);
}

// Draws a run of glyphs, wrapping where it would pass the text width.
void draw_run(const uint8_t* chars, size_t n) {
  while (n > 0) {
    size_t fits = n;
    if (!screen.noWrap) {
      long end = screen.textX + 8L * long(n);
      if (end > screen.textAreaW) {
        long excess = (end - screen.textAreaW + 7) / 8;
        if (long(n) <= excess) {  // not even one more character fits on this line
          screen.textX = 0;
          line_feed();
          continue;
        }
        fits = n - size_t(excess);
      }
    }
    DrawGlyphRun(screen.textAreaX + screen.textX, screen.textAreaY + screen.textY, chars, fits);
    screen.textX = int16_t(std::min(long(screen.textX) + 8L * long(fits), 0x7FF8L));
    printColumn = uint16_t(printColumn + fits);
    chars += fits;
    n -= fits;
    if (!screen.noWrap && screen.textX >= screen.textAreaW / 8 * 8) {
      screen.textX = 0;
      line_feed();
    }
  }
}

}  // namespace

void write_graphics_screen(const uint8_t* chars, size_t count) {
  size_t i = 0;
  while (i < count) {
    size_t j = i;
    while (j < count && !is_control(chars[j])) j++;
    if (j > i) draw_run(chars + i, j - i);
    if (j == count) break;
    switch (chars[j]) {
      case '\r':
        screen.textX = 0;
        printColumn = 0;
        break;
      case '\n': line_feed(); break;
      case '\b':
        if (screen.textX >= 8) screen.textX = int16_t(screen.textX - 8);
        if (printColumn > 0) printColumn--;
        break;
      default: bios_bell(); break;
    }
    i = j + 1;
  }
}

}  // namespace qel
