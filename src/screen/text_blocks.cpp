// Rectangles of the text screen saved in strings and written back:
// column count, row count, the marker FFFFh, then the character/attribute
// words row by row.  Cells off the screen are saved as blanks and not
// written back, so nothing outside text memory is read or written.
#include <algorithm>
#include <cstdlib>

#include "machine/machine.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"
#include "values/string_heap.h"

namespace qel {

namespace {

constexpr uint16_t kBlockMarker = 0xFFFF;

bool on_screen(int col, int row) { return col >= 0 && col < screen.columns && row >= 0 && row < screen.rows; }
uint16_t cell_offset(int col, int row) { return uint16_t(row * screen.stride + 2 * col); }

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace

void op_SaveTextBlock() {
  FarPtr target = pop_far();
  int r2 = pop_int(), c2 = pop_int(), r1 = pop_int(), c1 = pop_int();
  int rows = std::abs(r2 - r1) + 1, cols = std::abs(c2 - c1) + 1;
  int left = std::max(std::min(c1, c2), 1) - 1, top = std::max(std::min(r1, r2), 1) - 1;
  uint32_t length = 6 + 2 * uint32_t(rows) * uint32_t(cols);
  check_string_length(length);
  HidePointer();
  FarPtr temp = NewTempString(uint16_t(length));
  uint8_t* p = string_buffer(temp);
  put16(p, uint16_t(cols));
  put16(p + 2, uint16_t(rows));
  put16(p + 4, kBlockMarker);
  p += 6;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++, p += 2)
      put16(p, on_screen(left + c, top + r) ? peek16(screen.textSegment, cell_offset(left + c, top + r)) : 0x0720);
  AssignString(target, temp);
}

void op_RestoreTextBlock() {
  FarPtr block = pop_far();
  int r = pop_int(), c = pop_int();
  HidePointer();
  {
    StringBytes bytes(block);
    const uint8_t* p = bytes.data();
    auto word = [&](size_t i) { return uint16_t(p[i] | p[i + 1] << 8); };
    if (bytes.size() >= 6 && word(4) == kBlockMarker) {
      int cols = word(0), rows = word(2);
      int left = std::max(c, 1) - 1, top = std::max(r, 1) - 1;
      if (bytes.size() >= 6 + 2 * uint32_t(cols) * uint32_t(rows)) {
        for (int y = 0; y < rows; y++)
          for (int x = 0; x < cols; x++)
            if (on_screen(left + x, top + y))
              poke16(screen.textSegment, cell_offset(left + x, top + y), word(6 + 2 * (size_t(y) * cols + x)));
      }
    }
  }
  ReleaseTemp(block);
}

}  // namespace qel
