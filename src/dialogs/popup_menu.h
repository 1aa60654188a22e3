// Pop-up menus: a box of items chosen with the mouse, the arrow keys, Enter
// or a hotkey, with the screen under it saved while it is open.  The menu
// bar's drop-downs are pop-ups of kind 3 without a title.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dialogs/boxes.h"
#include "dialogs/dialog_input.h"
#include "dialogs/menu_items.h"

namespace qel {

// Results besides the item numbers (1-based, separators counted).
constexpr int kPopupCancelled = 0, kPopupTooLarge = -1, kPopupOutside = -2, kPopupLeft = -3, kPopupRight = -4,
              kPopupNothingSelectable = -27;
// A drop-down left because the pointer went to another title of the bar.
constexpr int kPopupToBar = -100;

class PopupMenu {
 public:
  // parts[0] is the title (empty: none), the others the items.
  PopupMenu(const std::vector<std::string>& parts, bool drop_down);
  // 0 when it can be shown, else -2 (fewer than two parts), -1 (too large
  // for the screen) or -27 (no item can be chosen), checked in that order.
  int refusal() const;
  // Kind 0 and 3: top-left corner at (x, y); 1: centred on it; 2: centred
  // on the screen; then moved to lie on the screen.
  void place(int x, int y, int kind);
  // Shows it, lets the user choose and closes it.  `leave` (drop-downs)
  // ends it with kPopupToBar when it returns true for the pointer.
  int run(int kind, const std::function<bool(const PointerSample&)>& leave = nullptr);

 private:
  int interact(int kind, const std::function<bool(const PointerSample&)>& leave);
  int row_top(int item) const;
  int item_at(const PointerSample& p) const;  // -1: not on an item row
  int step(int from, int direction) const;    // the next selectable item
  int on_key(uint16_t key, int kind);          // a result, or -1000 for none
  void draw() const;
  void invert(int item) const;
  void highlight(int item);

  std::string title_;
  std::vector<MenuItem> items_;
  bool drop_down_;
  int width_ = 0, height_ = 0, row_ = 0;
  Box box_;
  int highlighted_ = -1;
};

// PopupMenu (660): the result of a pop-up of the given kind; in a text mode
// -1 at once.
int show_popup_menu(const std::string& text, int x, int y, int kind);

}  // namespace qel
