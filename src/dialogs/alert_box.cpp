#include "dialogs/alert_box.h"

#include <algorithm>
#include <vector>

#include "dialogs/saved_screen.h"
#include "machine/dispatch.h"
#include "machine/hooks.h"
#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "screen/cursor.h"
#include "screen/frames.h"
#include "screen/output.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

constexpr uint16_t kKeyEnter = 13, kKeyEsc = 27;
constexpr uint8_t kScanLeft = 0x4B, kScanRight = 0x4D;
// More buttons than fit across any screen are refused.
constexpr size_t kMaxButtons = 40;

struct Button {
  std::string label;
  uint8_t hotkey = 0;  // upper-cased character; 0: none
  int hotkey_index = -1;
};

struct Alert {
  std::vector<std::string> lines;
  size_t longest = 0;
  std::vector<Button> buttons;
  int label_width = 2;  // longest label + 2
  bool has_buttons() const { return label_width > 2; }
};

Alert parse(const std::string& text, const std::string& buttons) {
  Alert a;
  std::string line;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 1 < text.size()) line += text[++i];
    else if (text[i] == '|') a.lines.push_back(line), line.clear();
    else line += text[i];
  }
  a.lines.push_back(line);
  for (const std::string& l : a.lines) a.longest = std::max(a.longest, l.size());
  if (buttons.empty()) return a;
  Button b;
  for (size_t i = 0; i <= buttons.size(); i++) {
    if (i == buttons.size() || buttons[i] == '|') {
      a.buttons.push_back(b);
      b = Button{};
    } else if (buttons[i] == '_' && i + 1 < buttons.size() && buttons[i + 1] != '|') {
      b.hotkey = uint8_t(buttons[i + 1] & 0xDF);
      b.hotkey_index = int(b.label.size());
    } else if (buttons[i] != '_') {
      b.label += buttons[i];
    }
  }
  for (const Button& bt : a.buttons) a.label_width = std::max(a.label_width, int(bt.label.size()) + 2);
  return a;
}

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

void discard_pending_keys() { poke16(kBiosDataSeg, kBdaKeyHead, peek16(kBiosDataSeg, kBdaKeyTail)); }

uint16_t wait_key() {
  Regs r;
  r.ax = 0x0000;
  call_interrupt(0x16, r);
  return r.ax;
}

int text_mode_alert(const Alert& a, int default_button) {
  int n = screen.columns, rows = screen.rows;
  int count = int(a.buttons.size()), lw = a.label_width;
  int cw = int(a.longest) + 2, bw = count * (lw + 1);
  int offset = bw < cw ? (cw - bw) / 2 : 0;
  int w = std::max(cw, bw) + 2;
  int lines = int(a.lines.size()) + (a.has_buttons() ? 2 : 0);
  if (w >= n || lines > 16 || a.buttons.size() > kMaxButtons) return default_button;
  int g = std::max(1, (n - w) / 2), h = std::max(1, (rows - lines) / 2);

  SavedTextScreen saved;
  DrawFrameBox(2, g, h, g + w, h + lines + 2, true);
  for (size_t i = 0; i < a.lines.size(); i++) put_text(g + 2, h + 1 + int(i), a.lines[i]);
  int top = h + int(a.lines.size()) + 1;
  std::vector<int> left(static_cast<size_t>(count));  // x of each button
  if (a.has_buttons()) {
    int x = g + 1 + offset;
    for (int i = 0; i < count; i++, x += lw + 1) {
      const Button& b = a.buttons[size_t(i)];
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
  auto toggle = [&](int button) {
    if (button < 1 || button > count) return;
    int x = left[size_t(button - 1)];
    reverse_cells(x + 1, top, x + lw, top + 2);
  };
  int selected = a.has_buttons() && default_button >= 1 && default_button <= count ? default_button : 0;
  toggle(selected);
  SyncCursor();
  flush_host_output();
  discard_pending_keys();
  for (;;) {
    uint16_t key = wait_key();
    if (!a.has_buttons()) return 0;
    uint8_t ch = uint8_t(key), scan = uint8_t(key >> 8);
    if (ch == kKeyEnter) return selected;
    if (ch == kKeyEsc) return 0;
    for (int i = 0; i < count; i++)
      if (a.buttons[size_t(i)].hotkey && (ch & 0xDF) == a.buttons[size_t(i)].hotkey) return i + 1;
    int next = selected;
    if (scan == kScanLeft) next = selected > 1 ? selected - 1 : count;
    else if (scan == kScanRight) next = selected < count ? selected + 1 : 1;
    if (next != selected) {
      toggle(selected);
      toggle(next);
      selected = next;
    }
  }
}

}  // namespace

int ShowAlert(int icon, const std::string& text, int default_button, const std::string& buttons) {
  (void)icon;  // icons are drawn in graphics modes only
  Alert a = parse(text, buttons);
  if (!screen.textMode) not_built("the alert box in graphics modes");
  return text_mode_alert(a, default_button);
}

int ShowRuntimeAlert(int icon, const std::string& text, int default_button, const std::string& buttons) {
  screen.attribute = 0x17;
  int result;
  try {
    result = ShowAlert(icon, text, default_button, buttons);
  } catch (...) {
    screen.attribute = 7;
    throw;
  }
  screen.attribute = 7;
  return result;
}

bool AskStopQuestion() { return ShowRuntimeAlert(kAlertQuestion, "Stop ?", 1, "OK|Cont") == 1; }

}  // namespace qel
