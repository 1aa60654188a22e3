// The alert box's parts shared by its text-mode and graphics-mode forms:
// the parsed text and buttons, and the answering of keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel {

struct AlertButton {
  std::string label;
  uint8_t hotkey = 0;  // upper-cased character; 0: none
  int hotkey_index = -1;
};

struct Alert {
  std::vector<std::string> lines;
  size_t longest = 0;
  std::vector<AlertButton> buttons;
  int label_width = 2;  // longest label + 2
  bool has_buttons() const { return label_width > 2; }
  size_t label_characters() const;
};

// More buttons than fit across any screen are refused.
constexpr size_t kMaxAlertButtons = 40;

// "|" starts a line, a backslash makes the next character literal; button
// labels are separated by "|", an underscore marks the hotkey.
Alert ParseAlert(const std::string& text, const std::string& buttons);

// Answers keys and clicks until the box is done and gives the result:
// Enter the selected button, Esc 0, a hotkey its button, a left click the
// button button_at_pointer() names (0: none, from the pointer's place in
// mouse_state); Left and Right move the selection with wrap-around, and
// mark(button, on) shows it.  A box without buttons ends with 0 on any key
// or a click, or in graphics modes (`enter_only`) with 1 on Enter or a
// click and 0 on Esc.  The caller ends the wait (end_dialog_input) once
// the screen under the box is back.
int AnswerAlert(const Alert& a, int selected, const std::function<void(int, bool)>& mark,
                const std::function<int()>& button_at_pointer, bool enter_only);

int TextModeAlert(const Alert& a, int default_button);
int GraphicsModeAlert(const Alert& a, int icon, int default_button);

}  // namespace qel
