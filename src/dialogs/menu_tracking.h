// Menu tracking: the user opens the bar's menus with the mouse or F1 and
// chooses an item, or leaves without a choice.
#pragma once

#include <cstdint>

#include "dialogs/dialog_input.h"

namespace qel {

struct MenuChoice {
  int menu = 0, item = 0;  // 1-based
  int32_t subscript = 0;   // of the item's element in the bar's array
};

// Started by a click on the bar (the pointer where it went down) or by F1
// (the first menu opened); true with the choice when an item was chosen.
bool track_menu_bar(bool by_keyboard, const PointerSample& start, MenuChoice* choice);

}  // namespace qel
