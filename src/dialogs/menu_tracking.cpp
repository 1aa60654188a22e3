#include "dialogs/menu_tracking.h"

#include "dialogs/menu_bar.h"
#include "dialogs/popup_menu.h"
#include "dialogs/windows.h"
#include "screen/screen_state.h"
#include "system/keyboard.h"

namespace qel {

namespace {

constexpr uint8_t kScanEsc = 0x01;

// The title under a point of the bar, or -1.
int title_at(const PointerSample& p) {
  if (p.y < 0 || p.y >= menu_bar_height()) return -1;
  int column = p.x / 8;
  for (int k = 0; k < menu_count(); k++) {
    Menu m = read_menu(k);
    if (m.first_column <= column && column <= m.last_column) return k;
  }
  return -1;
}

// What ends an open menu: another menu to open, or the end of tracking.
constexpr int kEnd = -1;

// The pointer goes to another title than k: only once it has moved since
// menu k opened, so a pointer resting on another title (F1, Left and
// Right) does not take the bar back to that title.
class TitleChange {
 public:
  explicit TitleChange(int k) : k_(k), rest_(read_pointer()) {}
  bool operator()(const PointerSample& p) {
    moved_ = moved_ || p.x != rest_.x || p.y != rest_.y;
    int under = title_at(p);
    return moved_ && under >= 0 && under != k_;
  }

 private:
  int k_;
  PointerSample rest_;
  bool moved_ = false;
};

// A menu without items shows no drop-down: the bar keeps the focus until
// the pointer goes to another title, Left or Right opens another menu, or
// a click (once the opening one is let go), Esc or Del ends tracking.
int stay_on_bar(int k) {
  TitleChange changed(k);
  bool armed = false;
  for (;;) {
    uint16_t key;
    if (poll_key(&key)) {
      uint8_t scan = uint8_t(key >> 8);
      if (scan == kScanEsc || scan == kScanDel) return kEnd;
      if (scan == kScanLeft) return (k + menu_count() - 1) % menu_count();
      if (scan == kScanRight) return (k + 1) % menu_count();
      continue;
    }
    PointerSample p = read_pointer();
    if (changed(p)) return title_at(p);
    if (!p.buttons) armed = true;
    else if (armed) {
      wait_buttons_released();
      return kEnd;
    }
    dialog_idle();
  }
}

}  // namespace

bool track_menu_bar(bool by_keyboard, const PointerSample& start, MenuChoice* choice) {
  int k = by_keyboard ? 0 : title_at(start);
  if (k < 0) return false;
  WindowDrawing scope;
  for (;;) {
    draw_menu_title(k, true);
    Menu m = read_menu(k);
    int next = kEnd;
    if (m.items.empty()) {
      next = stay_on_bar(k);
    } else {
      std::vector<std::string> parts{""};
      parts.insert(parts.end(), m.items.begin(), m.items.end());
      PopupMenu drop_down(parts, true);
      int result = drop_down.refusal();
      if (result == 0) {
        drop_down.place(8 * m.first_column, menu_bar_height() + 2, 3);
        result = drop_down.run(3, TitleChange(k));
      }
      if (result > 0) {
        draw_menu_title(k, false);
        *choice = MenuChoice{k + 1, result, m.title_subscript + result};
        return true;
      }
      if (result == kPopupLeft) next = (k + menu_count() - 1) % menu_count();
      else if (result == kPopupRight) next = (k + 1) % menu_count();
      else if (result == kPopupToBar) next = title_at(read_pointer());
    }
    draw_menu_title(k, false);
    if (next < 0) return false;
    k = next;
  }
}

}  // namespace qel
