// The alert box in text modes: a double-line frame with the text and a
// row of single-line button frames, the selected button in reverse video.
#include <algorithm>

#include "dialogs/alert_parts.h"
#include "dialogs/saved_screen.h"
#include "pc/memory.h"
#include "screen/frames.h"
#include "screen/output.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

// 1-based cell of the whole screen.
uint16_t cell(int column, int row) { return uint16_t((row - 1) * screen.stride + 2 * (column - 1)); }

void put_text(int column, int row, const std::string& s) {
  for (size_t i = 0; i < s.size() && column + int(i) <= screen.columns; i++)
    poke16(screen.textSegment, cell(column + int(i), row), uint16_t(uint8_t(s[i]) | screen.attribute << 8));
}

// Reverse video: foreground and background swapped, intensity and blink kept.
void reverse_cells(int x1, int y1, int x2, int y2) {
  for (int row = y1; row <= y2; row++)
    for (int col = x1; col <= x2 && col <= screen.columns; col++) {
      uint16_t off = uint16_t(cell(col, row) + 1);
      uint8_t a = peek8(screen.textSegment, off);
      poke8(screen.textSegment, off, uint8_t((a & 0x88) | (a & 0x07) << 4 | (a >> 4 & 0x07)));
    }
}

}  // namespace

int TextModeAlert(const Alert& a, int default_button) {
  int n = screen.columns, rows = screen.rows;
  int count = int(a.buttons.size()), lw = a.label_width;
  int cw = int(a.longest) + 2, bw = count * (lw + 1);
  int offset = bw < cw ? (cw - bw) / 2 : 0;
  int w = std::max(cw, bw) + 2;
  int lines = int(a.lines.size()) + (a.has_buttons() ? 2 : 0);
  if (w >= n || lines > 16 || a.buttons.size() > kMaxAlertButtons) return default_button;
  int g = std::max(1, (n - w) / 2), h = std::max(1, (rows - lines) / 2);

  SavedTextScreen saved;
  DrawFrameBox(2, g, h, g + w, h + lines + 2, true);
  for (size_t i = 0; i < a.lines.size(); i++) put_text(g + 2, h + 1 + int(i), a.lines[i]);
  int top = h + int(a.lines.size()) + 1;
  std::vector<int> left(static_cast<size_t>(count));  // x of each button
  if (a.has_buttons()) {
    int x = g + 1 + offset;
    for (int i = 0; i < count; i++, x += lw + 1) {
      const AlertButton& b = a.buttons[size_t(i)];
      left[size_t(i)] = x;
      DrawFrameBox(1, x + 1, top, x + lw, top + 2, false);
      int lx = x + (lw - int(b.label.size()) + 3) / 2;
      put_text(lx, top + 1, b.label);
      if (b.hotkey_index >= 0) {
        uint16_t off = uint16_t(cell(lx + b.hotkey_index, top + 1) + 1);
        poke8(screen.textSegment, off, uint8_t(peek8(screen.textSegment, off) ^ 0x08));
      }
    }
  }
  auto mark = [&](int button, bool) {  // reverse video toggles
    int x = left[size_t(button - 1)];
    reverse_cells(x + 1, top, x + lw, top + 2);
  };
  int selected = a.has_buttons() && default_button >= 1 && default_button <= count ? default_button : 0;
  SyncCursor();
  return AnswerAlert(a, selected, mark, false);
}

}  // namespace qel
