// The texts of menu and pop-up items: a first "-" shows the item disabled
// (it can still be chosen), a first FFh gives it a check mark, a first "~"
// makes it a separator line; "_" before a character makes that character
// the hotkey (underlined); a backslash takes the next character literally.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

struct MenuItem {
  std::string shown;       // the characters drawn (a check mark as glyph 08h)
  int hotkey_index = -1;   // which of them is underlined
  uint8_t hotkey = 0;      // upper-cased; 0: none
  bool disabled = false, separator = false;
  bool selectable() const { return !separator; }
};

MenuItem parse_menu_item(std::string_view text);
// Splits a pop-up text at the "|" that no backslash escapes (the
// backslashes stay for the items to read).
std::vector<std::string> split_popup_text(std::string_view text);
// Upper case for hotkeys, as the dialogs compare them.
inline uint8_t hotkey_case(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

}  // namespace qel
