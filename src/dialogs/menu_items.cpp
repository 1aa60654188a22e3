/*
 * Turns the marked-up texts of menu items into the characters to draw and the hotkey.
 * split_popup_text has to run before parse_menu_item, because it keeps the backslashes that
 * parsing removes.
 */
#include "dialogs/menu_items.h"

namespace qel {

namespace {
constexpr uint8_t kCheckMarker = 0xFF, kCheckGlyph = 0x08;
}  // namespace

MenuItem parse_menu_item(std::string_view text) {
  MenuItem item;
  size_t i = 0;
  if (!text.empty()) {
    if (text[0] == '~') {
      item.separator = true;
      return item;
    }
    if (text[0] == '-') item.disabled = true, i = 1;
    else if (uint8_t(text[0]) == kCheckMarker) item.shown += char(kCheckGlyph), i = 1;
  }
  for (; i < text.size(); i++) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      item.shown += text[++i];
    } else if (c == '_' && i + 1 < text.size() && item.hotkey_index < 0) {
      // Counted in shown characters: "E_xit" shows "Exit" with index 1 and hotkey X. Later
      // unescaped underscores are dropped without effect.
      item.hotkey_index = int(item.shown.size());
      item.hotkey = hotkey_case(uint8_t(text[i + 1]));
    } else if (c != '_') {
      item.shown += c;
    }
  }
  return item;
}

std::vector<std::string> split_popup_text(std::string_view text) {
  // Starts with one part, so an empty text gives one empty item.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      parts.back() += text[i];
      parts.back() += text[++i];
    } else if (text[i] == '|') {
      parts.emplace_back();
    } else {
      parts.back() += text[i];
    }
  }
  return parts;
}

}  // namespace qel
