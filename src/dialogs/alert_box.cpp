/*
 * Parses an alert, hands it to the form for the current screen mode and answers its keys and
 * clicks. ShowAlert passes the parsed Alert to the text or graphics form, which draws the box and
 * calls back into AnswerAlert with functions that mark a button and find the one under the
 * pointer, so the loop knows nothing of cells or pixels. Buttons count from 1 there, and 0 means
 * none. ShowAlert ends the dialog input only after the form has returned.
 */
#include "dialogs/alert_box.h"

#include <algorithm>

#include "dialogs/alert_parts.h"
#include "dialogs/dialog_input.h"
#include "machine/hooks.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

constexpr uint16_t kKeyEnter = 13, kKeyEsc = 27;
constexpr uint8_t kScanLeft = 0x4B, kScanRight = 0x4D;

}  // namespace

size_t Alert::label_characters() const {
  size_t n = 0;
  for (const AlertButton& b : buttons) n += b.label.size();
  return n;
}

Alert ParseAlert(const std::string& text, const std::string& buttons) {
  Alert a;
  std::string line;
  for (size_t i = 0; i < text.size(); i++) {
    // A backslash that is the last character has nothing to escape and stays in the text.
    if (text[i] == '\\' && i + 1 < text.size()) line += text[++i];
    else if (text[i] == '|') a.lines.push_back(line), line.clear();
    else line += text[i];
  }
  // The last line has no "|" after it; an empty text still gives one empty line.
  a.lines.push_back(line);
  for (const std::string& l : a.lines) a.longest = std::max(a.longest, l.size());
  if (buttons.empty()) return a;
  AlertButton b;
  // Runs one step past the end to store the last label: "OK|Cont" stores OK at i = 2 and Cont at i
  // = 7.
  for (size_t i = 0; i <= buttons.size(); i++) {
    if (i == buttons.size() || buttons[i] == '|') {
      a.buttons.push_back(b);
      b = AlertButton{};
    } else if (buttons[i] == '_' && i + 1 < buttons.size() && buttons[i + 1] != '|') {
      // The mask clears the lower-case bit, so 'x' (78h) becomes 'X' (58h). The letter joins the
      // label in the next round, so the label's present length is its index: 1 for "E_xit".
      b.hotkey = uint8_t(buttons[i + 1] & 0xDF);
      b.hotkey_index = int(b.label.size());
    } else if (buttons[i] != '_') {
      b.label += buttons[i];
    }
  }
  // Labels that are all empty leave the width at 2, which has_buttons() takes as no buttons.
  for (const AlertButton& bt : a.buttons) a.label_width = std::max(a.label_width, int(bt.label.size()) + 2);
  return a;
}

int AnswerAlert(const Alert& a, int selected, const std::function<void(int, bool)>& mark,
                const std::function<int()>& button_at_pointer, bool enter_only) {
  int count = int(a.buttons.size());
  if (selected) mark(selected, true);
  flush_host_output();
  begin_dialog_input();
  for (;;) {
    uint16_t key;
    if (!poll_dialog_input(&key)) {
      if (left_click()) {
        if (!a.has_buttons()) return enter_only ? 1 : 0;
        if (int b = button_at_pointer()) return b;
      }
      dialog_idle();
      continue;
    }
    uint8_t ch = uint8_t(key), scan = uint8_t(key >> 8);
    if (!a.has_buttons()) {
      if (!enter_only) return 0;
      if (ch == kKeyEnter) return 1;
      if (ch == kKeyEsc) return 0;
      continue;
    }
    if (ch == kKeyEnter) return selected;
    if (ch == kKeyEsc) return 0;
    // The test for a hotkey is needed because a space (20h) masks to 0 and would match a button
    // without one.
    for (int i = 0; i < count; i++)
      if (a.buttons[size_t(i)].hotkey && (ch & 0xDF) == a.buttons[size_t(i)].hotkey) return i + 1;
    int next = selected;
    // With nothing selected, Left goes to the last button and Right to the first.
    if (scan == kScanLeft) next = selected > 1 ? selected - 1 : count;
    else if (scan == kScanRight) next = selected < count ? selected + 1 : 1;
    if (next != selected) {
      HidePointer();
      // The old button is unmarked before the new one is marked, with the pointer hidden while the
      // screen under it changes.
      if (selected) mark(selected, false);
      mark(next, true);
      selected = next;
      flush_host_output();  // the next poll shows the pointer again
    }
  }
}

int ShowAlert(int icon, const std::string& text, int default_button, const std::string& buttons) {
  Alert a = ParseAlert(text, buttons);
  HidePointer();
  int result = screen.textMode ? TextModeAlert(a, default_button) : GraphicsModeAlert(a, icon, default_button);
  end_dialog_input();  // once the screen under the box is back
  return result;
}

int ShowRuntimeAlert(int icon, const std::string& text, int default_button, const std::string& buttons) {
  screen.attribute = 0x17;
  int result;
  try {
    result = ShowAlert(icon, text, default_button, buttons);
  } catch (...) {
    // The attribute must be 7 after an exception too.
    screen.attribute = 7;
    throw;
  }
  screen.attribute = 7;
  return result;
}

bool AskStopQuestion() { return ShowRuntimeAlert(kAlertQuestion, "Stop ?", 1, "OK|Cont") == 1; }

}  // namespace qel
