// The monochrome display at B000h (channel -11): 80 x 25 cells in
// attribute 7, with a cursor of its own that lives for the whole run.
#include "pc/layout.h"
#include "pc/memory.h"
#include "screen/output.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

constexpr int kMonoColumns = 80, kMonoRows = 25;

uint16_t mono_offset(int row, int col) { return uint16_t(2 * (row * kMonoColumns + col)); }

void scroll_mono() {
  uint8_t line[2 * kMonoColumns];
  for (int row = 0; row + 1 < kMonoRows; row++) {
    read_block(kMonoTextSeg, mono_offset(row + 1, 0), line, sizeof line);
    write_block(kMonoTextSeg, mono_offset(row, 0), line, sizeof line);
  }
  for (int col = 0; col < kMonoColumns; col++) poke16(kMonoTextSeg, mono_offset(kMonoRows - 1, col), 0x0720);
}

}  // namespace

void write_mono_display(const uint8_t* chars, size_t count) {
  HidePointer();  // the pointer is in B000h too when the screen is a monochrome one
  for (size_t i = 0; i < count; i++) {
    uint8_t c = chars[i];
    if (c == '\r') {
      screen.monoCol = 0;
      printColumn = 0;
    } else if (c == '\n') {
      if (++screen.monoRow >= kMonoRows) {
        screen.monoRow = kMonoRows - 1;
        scroll_mono();
      }
    } else {
      poke16(kMonoTextSeg, mono_offset(screen.monoRow, screen.monoCol), uint16_t(0x0700 | c));
      if (screen.monoCol < kMonoColumns - 1) screen.monoCol++;
      printColumn++;
    }
  }
}

// Writes characters from column c, row r (1-based) rightwards up to column
// 80; the high byte of the row word is the attribute (0: 7).  The cursor
// stays.
void write_mono_at(int row_word, int column, const uint8_t* chars, size_t count) {
  int row = row_word & 0xFF;
  uint8_t attr = uint8_t(row_word >> 8) ? uint8_t(row_word >> 8) : 7;
  if (row < 1 || row > kMonoRows || column < 1 || column > kMonoColumns) return;
  HidePointer();
  for (size_t i = 0; i < count && column + int(i) <= kMonoColumns; i++)
    poke16(kMonoTextSeg, mono_offset(row - 1, column - 1 + int(i)), uint16_t(attr << 8 | chars[i]));
}

}  // namespace qel
