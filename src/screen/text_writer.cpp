// The text-mode writer: characters into the adapter's character/attribute
// memory at the cursor, inside the text window, with wrap and scroll.
#include <vector>

#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "screen/cursor.h"
#include "screen/output.h"
#include "screen/screen_state.h"

namespace qel {

ScreenState screen;
KEPT_WITH_THE_RUN(screen);

namespace {

void put_cell(uint16_t offset, uint8_t c, uint8_t attr) {
  poke16(screen.textSegment, offset, uint16_t(c | attr << 8));
}

// Moves every window line from the second to the last one line up and
// blanks the last line.  A window as wide as the screen moves as one block.
void scroll_window() {
  screen.scrollCount++;
  uint16_t width_bytes = uint16_t(2 * screen.winWidth);
  int rows = screen.winBottom - 1 - screen.winTop;
  uint16_t top = uint16_t(screen.winTop * screen.stride + 2 * screen.winLeft);
  if (width_bytes == screen.stride && rows > 0) {
    static std::vector<uint8_t> lines;
    lines.resize(size_t(rows) * width_bytes);
    read_block(screen.textSegment, uint16_t(top + screen.stride), lines.data(), lines.size());
    write_block(screen.textSegment, top, lines.data(), lines.size());
  } else {
    uint8_t line[512];
    for (int row = 0; row < rows; row++) {
      uint16_t to = uint16_t(top + row * screen.stride);
      read_block(screen.textSegment, uint16_t(to + screen.stride), line, width_bytes);
      write_block(screen.textSegment, to, line, width_bytes);
    }
  }
  uint16_t last = uint16_t((screen.winBottom - 1) * screen.stride + 2 * screen.winLeft);
  uint16_t blanks[256];
  for (int col = 0; col < screen.winWidth; col++) blanks[col] = uint16_t(' ' | screen.attribute << 8);
  write_block(screen.textSegment, last, blanks, width_bytes);
}

// The cursor below the window's last line comes back onto it, scrolling
// unless scrolling is off.
void fit_row() {
  if (screen.curRow < screen.winBottom) return;
  screen.curRow = uint16_t(screen.winBottom - 1);
  if (!screen.noScroll) scroll_window();
}

// A cursor at the right edge wraps to the next line, or with wrapping off
// stays at the edge, where output is suppressed until a CR or a cursor move.
void normalise() {
  if (screen.curCol < screen.winRight) return;
  if (screen.noWrap) {
    screen.curCol = screen.winRight;
  } else {
    screen.curCol = screen.winLeft;
    screen.curRow++;
    fit_row();
  }
  place_text_cursor();
}

bool suppressed() { return screen.curCol >= screen.winRight; }

void put_char(uint8_t c) {
  if (!suppressed()) {
    put_cell(screen.curOffset, c, screen.attribute);
    screen.curOffset = uint16_t(screen.curOffset + 2);
    screen.curCol++;
  }
  printColumn++;
  normalise();
}

// Consecutive printable codes go in as one block, split where the line
// wraps.
size_t put_run(const uint8_t* chars, size_t count) {
  size_t done = 0;
  while (done < count && chars[done] >= screen.controlLimit) {
    if (suppressed()) {
      printColumn++;
      done++;
      continue;
    }
    size_t room = size_t(screen.winRight - screen.curCol), n = 0;
    uint16_t off = screen.curOffset;
    while (n < room && done + n < count && chars[done + n] >= screen.controlLimit) {
      put_cell(off, chars[done + n], screen.attribute);
      off = uint16_t(off + 2);
      n++;
    }
    screen.curCol = uint16_t(screen.curCol + n);
    screen.curOffset = off;
    printColumn = uint16_t(printColumn + n);
    done += n;
    normalise();
  }
  return done;
}

}  // namespace

void bios_bell() {
  Regs r;
  r.ax = 0x0E07;
  call_interrupt(0x10, r);
}

void write_text_screen(const uint8_t* chars, size_t count) {
  for (size_t i = 0; i < count; i++) {
    normalise();
    uint8_t c = chars[i];
    if (c >= screen.controlLimit) {
      i += put_run(chars + i, count - i) - 1;
      continue;
    }
    switch (c) {
      case '\r':
        printColumn = 0;
        screen.curCol = screen.winLeft;
        place_text_cursor();
        break;
      case '\n':
        screen.curRow++;
        fit_row();
        place_text_cursor();
        break;
      case '\t':
        while (printColumn % 8 != 0) put_char(' ');
        break;
      case '\b':
        if (screen.curCol > screen.winLeft) {
          screen.curCol--;
          if (printColumn > 0) printColumn--;
          place_text_cursor();
        }
        break;
      case 7: bios_bell(); break;
      default: break;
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
