// The text-mode writer: characters into the adapter's character/attribute
// memory at the cursor, inside the text window, with wrap and scroll.
#include "machine/machine.h"
#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "screen/output.h"
#include "screen/screen_state.h"

namespace qel {

ScreenState screen;

namespace {

void place_cursor() { screen.curOffset = uint16_t(screen.curRow * screen.stride + 2 * screen.curCol); }

void put_cell(uint16_t offset, uint8_t c, uint8_t attr) {
  poke16(screen.textSegment, offset, uint16_t(c | attr << 8));
}

// Moves every window line from the second to the last one line up and
// blanks the last line.
void scroll_window() {
  screen.scrollCount++;
  uint16_t width_bytes = uint16_t(2 * screen.winWidth);
  for (int row = screen.winTop; row + 1 < screen.winBottom; row++) {
    uint16_t to = uint16_t(row * screen.stride + 2 * screen.winLeft);
    uint8_t line[512];
    read_block(screen.textSegment, uint16_t(to + screen.stride), line, width_bytes);
    write_block(screen.textSegment, to, line, width_bytes);
  }
  uint16_t last = uint16_t((screen.winBottom - 1) * screen.stride + 2 * screen.winLeft);
  for (int col = 0; col < screen.winWidth; col++) put_cell(uint16_t(last + 2 * col), ' ', screen.attribute);
}

// The cursor below the window's last line comes back onto it, scrolling
// unless scrolling is off.
void fit_row() {
  if (screen.curRow < screen.winBottom) return;
  screen.curRow = uint16_t(screen.winBottom - 1);
  if (!screen.noScroll) scroll_window();
}

void normalise() {
  if (screen.curCol < screen.winRight) return;
  if (screen.noWrap) {
    screen.curCol = screen.winRight;
    screen.suppressed = true;
  } else {
    screen.curCol = screen.winLeft;
    screen.curRow++;
    fit_row();
  }
  place_cursor();
}

void put_char(uint8_t c) {
  if (!screen.suppressed) {
    put_cell(screen.curOffset, c, screen.attribute);
    screen.curOffset = uint16_t(screen.curOffset + 2);
    screen.curCol++;
  }
  printColumn++;
  normalise();
}

void bell() {
  Regs r;
  r.ax = 0x0E07;
  call_interrupt(0x10, r);
}

}  // namespace

void write_text_screen(const uint8_t* chars, size_t count) {
  for (size_t i = 0; i < count; i++) {
    uint8_t c = chars[i];
    normalise();
    if (c >= screen.controlLimit) {
      put_char(c);
      continue;
    }
    switch (c) {
      case '\r':
        printColumn = 0;
        screen.curCol = screen.winLeft;
        screen.suppressed = false;
        place_cursor();
        break;
      case '\n':
        screen.curRow++;
        fit_row();
        place_cursor();
        break;
      case '\t':
        while (printColumn % 8 != 0) put_char(' ');
        break;
      case '\b':
        if (screen.curCol > screen.winLeft) {
          screen.curCol--;
          screen.suppressed = false;
          if (printColumn > 0) printColumn--;
          place_cursor();
        }
        break;
      case 7:
        bell();
        break;
      default:
        break;
    }
  }
}

void SyncCursor() {
  if (!screen.textMode || outputChannel != kChannelScreen) return;
  uint16_t port = peek16(kBiosDataSeg, kBdaCrtcPort);
  uint16_t cell = uint16_t(screen.curOffset / 2);
  port_out(port, 0x0F);
  port_out(uint16_t(port + 1), uint8_t(cell));
  port_out(port, 0x0E);
  port_out(uint16_t(port + 1), uint8_t(cell >> 8));
}

}  // namespace qel
