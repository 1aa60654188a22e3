// The alert box in text modes: a double-line frame with the text and a
// row of single-line button frames, the selected button in reverse video.
#include <algorithm>

#include "dialogs/alert_parts.h"
#include "dialogs/saved_screen.h"
#include "dialogs/text_cells.h"
#include "screen/frames.h"
#include "screen/mouse.h"
#include "screen/output.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

// Text at a 1-based cell of the whole screen, in the current attribute.
void put_text(int column, int row, const std::string& s) { put_cells(column - 1, row - 1, s, screen.attribute); }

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
      if (b.hotkey_index >= 0) toggle_intensity(lx + b.hotkey_index - 1, top);
    }
  }
  auto mark = [&](int button, bool) {  // reverse video toggles
    int x = left[size_t(button - 1)];
    reverse_cells(x, top - 1, x + lw - 1, top + 1);
  };
  // The button whose frame holds the pointer's cell (8 driver units a cell).
  auto button_at_pointer = [&]() {
    int col = mouse_state.mouseX / 8 + 1, row = mouse_state.mouseY / 8 + 1;
    if (row < top || row > top + 2) return 0;
    for (int i = 0; i < count; i++)
      if (col > left[size_t(i)] && col <= left[size_t(i)] + lw) return i + 1;
    return 0;
  };
  int selected = a.has_buttons() && default_button >= 1 && default_button <= count ? default_button : 0;
  SyncCursor();
  return AnswerAlert(a, selected, mark, button_at_pointer, false);
}

}  // namespace qel
