/*
 * Shows a box of items over the screen and loops over keys and pointer until one is chosen or the
 * menu is left. The constructor measures the box; refusal(), place() and run() then follow in that
 * order, since placing and drawing count on a size that refusal() accepted. In interact(),
 * on_key() handles keys and item_at() locates the pointer, and both can move the one inverted row
 * kept in highlighted_. op_PopupMenu() takes the operands from the stack and reports the result
 * there and in the event buffer.
 */
#include "dialogs/popup_menu.h"

#include <algorithm>

#include "dialogs/dialog_colors.h"
#include "dialogs/box_drawing.h"
#include "dialogs/event_buffer.h"
#include "dialogs/saved_screen.h"
#include "dialogs/string_operands.h"
#include "dialogs/window_frames.h"
#include "dialogs/windows.h"
#include "machine/machine.h"
#include "screen/drivers.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"
#include "system/keyboard.h"

namespace qel {

namespace {

// Differs from the item numbers and the kPopup codes, so interact() can tell "go on" from an
// outcome.
constexpr int kNoResult = -1000;
constexpr uint8_t kScanEsc = 0x01, kScanEnter = 0x1C, kScanEquals = 0x0D;

// The colours of items and of disabled items (low byte text, high byte background).
uint16_t item_colors(bool drop_down, bool disabled) {
  int entry = drop_down ? kColorsDropDown : kColorsPopup;
  uint8_t text = drop_down ? dialog_low(entry) : dialog_high(entry);
  uint8_t background = drop_down ? dialog_high(entry) : dialog_low(entry);
  if (disabled) text = dialog_high(kColorsDisabled);
  return colors_of(text, background);
}

}  // namespace

PopupMenu::PopupMenu(const std::vector<std::string>& parts, bool drop_down) : drop_down_(drop_down) {
  if (!parts.empty()) title_ = parse_menu_item(parts[0]).shown;
  for (size_t i = 1; i < parts.size(); i++) items_.push_back(parse_menu_item(parts[i]));
  size_t longest = title_.size();
  for (const MenuItem& item : items_) longest = std::max(longest, item.shown.size());
  row_ = screen.fontHeight + 2;
  // The cap keeps the int arithmetic in range for very long texts; refusal() sees the large width
  // before place() narrows it to 16 bits.
  width_ = int(std::min<size_t>(longest, 8192)) * 8 + 16;
  // The extra row is split into half a row above and half below. With a 14-pixel font a row is 16,
  // and three items with a title take 16 * 5 = 80 pixels.
  height_ = row_ * (int(items_.size()) + (title_.empty() ? 1 : 2));
}

int PopupMenu::refusal() const {
  if (items_.empty()) return kPopupOutside;
  const Rect& s = screen.screenRect;
  if (width_ > s.x2 + 1 - 16 || height_ > s.y2 + 1 - 2 * row_) return kPopupTooLarge;
  // Past this test step() is sure to find an item, so the menu opens with a row highlighted for
  // Enter to return.
  if (std::none_of(items_.begin(), items_.end(), [](const MenuItem& i) { return i.selectable(); }))
    return kPopupNothingSelectable;
  return 0;
}

void PopupMenu::place(int x, int y, int kind) {
  const Rect& s = screen.screenRect;
  int width = s.x2 + 1, height = s.y2 + 1;
  if (kind == 1) x -= width_ / 2, y -= height_ / 2;
  if (kind == 2) x = (width - width_) / 2, y = (height - height_) / 2;
  // On a screen 640 pixels wide, a 100-pixel menu asked for at x = 600 goes to 536, and one asked
  // for at 5 goes to 4.
  x = std::min(x, width - 4 - width_);
  y = std::min(y, height - 4 - height_);
  if (x < 8) x = 4;
  if (y < 8) y = 4;
  box_ = Box{int16_t(x), int16_t(y), int16_t(width_), int16_t(height_)};
}

int PopupMenu::row_top(int item) const { return box_.y + row_ / 2 + (title_.empty() ? 0 : row_) + item * row_; }

// The index may be that of a separator or a disabled item, so the caller checks selectable() as
// well.
int PopupMenu::item_at(const PointerSample& p) const {
  if (p.x < box_.x || p.x >= box_.right()) return -1;
  int first = row_top(0);
  if (p.y < first) return -1;
  int item = (p.y - first) / row_;
  return item < int(items_.size()) ? item : -1;
}

int PopupMenu::step(int from, int direction) const {
  int n = int(items_.size());
  for (int i = 1; i <= n; i++) {
    // The added n lifts a negative remainder: one up from item 0 of 5 gives -1, then 4. From -1
    // downwards the first try is item 0, and the last try is `from` itself.
    int k = ((from + direction * i) % n + n) % n;
    if (items_[size_t(k)].selectable()) return k;
  }
  return from;
}

void PopupMenu::draw() const {
  uint16_t colors = item_colors(drop_down_, false);
  fill_box(box_, kPatternSolid, colors_of(uint8_t(colors >> 8), uint8_t(colors >> 8)));
  raised_frame(box_);
  if (!title_.empty()) {
    Box strip{int16_t(box_.x + 2), int16_t(box_.y + row_ / 2), int16_t(box_.w - 4), int16_t(row_)};
    fill_box(strip, kPatternTitle, colors);
    draw_text(box_.x + (box_.w - 8 * int(title_.size())) / 2, text_bottom_in(strip), title_, colors);
  }
  for (size_t i = 0; i < items_.size(); i++) {
    const MenuItem& item = items_[i];
    int top = row_top(int(i));
    if (item.separator) {
      horizontal_line(box_.x + 2, box_.right() - 3, top + row_ / 2, uint8_t(colors));
      continue;
    }
    uint16_t c = item_colors(drop_down_, item.disabled);
    int bottom = top + row_ - 2;
    draw_text(box_.x + 8, bottom, item.shown, c);
    if (item.hotkey_index >= 0) {
      int x = box_.x + 8 + 8 * item.hotkey_index;
      horizontal_line(x, x + 7, bottom + 1, uint8_t(c));
    }
  }
}

void PopupMenu::invert(int item) const {
  if (item >= 0) invert_box(Box{int16_t(box_.x + 2), int16_t(row_top(item)), int16_t(box_.w - 4), int16_t(row_)});
}

void PopupMenu::highlight(int item) {
  if (item == highlighted_) return;
  // Inverting a second time puts the old row back; invert() skips -1.
  invert(highlighted_);
  highlighted_ = item;
  invert(highlighted_);
}

int PopupMenu::on_key(uint16_t key, int kind) {
  uint8_t scan = uint8_t(key >> 8), ch = uint8_t(key);
  switch (scan) {
    case kScanEsc: case kScanDel: return kPopupCancelled;
    case kScanEnter: case kScanEquals: return highlighted_ + 1;
    case kScanUp: highlight(step(highlighted_, -1)); return kNoResult;
    case kScanDown: highlight(step(highlighted_, 1)); return kNoResult;
    case kScanLeft: return kind == 3 ? kPopupLeft : kNoResult;
    case kScanRight: return kind == 3 ? kPopupRight : kNoResult;
    default: break;
  }
  if (!ch) return kNoResult;
  for (size_t i = 0; i < items_.size(); i++) {
    if (items_[i].hotkey && items_[i].hotkey == hotkey_case(ch)) {
      highlight(int(i));
      return int(i) + 1;
    }
  }
  return kNoResult;
}

int PopupMenu::run(int kind, const std::function<bool(const PointerSample&)>& leave) {
  // Outlives interact(), whose SavedUnder has restored the screen by the time the input is wound
  // up below.
  WindowDrawing scope;
  int result = interact(kind, leave);
  // The menu's area is back; a button still down is let go first (not
  // when the pointer went on to another title of the bar).
  if (result == kPopupToBar) HidePointer();
  else end_dialog_input();
  return result;
}

int PopupMenu::interact(int kind, const std::function<bool(const PointerSample&)>& leave) {
  // Taken before draw(), while the screen still shows what the menu will cover.
  SavedUnder saved(box_.x, box_.y, box_.right() - 1, box_.bottom() - 1);
  draw();
  highlighted_ = -1;
  highlight(step(-1, 1));
  // The button that opened the menu is let go before a press counts.
  bool armed = false;
  // No real position, so the first sample counts as a move.
  PointerSample last{-1, -1};
  int result = kNoResult;
  while (result == kNoResult) {
    PointerSample p = read_pointer();
    uint16_t key;
    if (poll_key(&key)) {
      result = on_key(key, kind);
      continue;
    }
    bool moved = p.x != last.x || p.y != last.y;
    last = p;
    if (!p.buttons) armed = true;
    // A pointer at rest stops here; otherwise it would pull the highlight back from where the
    // arrow keys put it.
    if (!moved && !p.buttons) {
      dialog_idle();
      continue;
    }
    if (leave && leave(p)) {
      result = kPopupToBar;
      break;
    }
    int item = item_at(p);
    if (item >= 0 && items_[size_t(item)].selectable()) highlight(item);
    if (armed && (p.buttons & kLeftButton)) {
      // A press on a separator or disabled item gives no result, and the menu stays open.
      if (item < 0) result = kPopupOutside;
      else if (items_[size_t(item)].selectable()) result = item + 1;
    } else if (armed && (p.buttons & kRightButton)) {
      result = kPopupCancelled;
    }
    if (result == kNoResult) dialog_idle();
  }
  return result;
}

int show_popup_menu(const std::string& text, int x, int y, int kind) {
  if (screen.textMode) return kPopupTooLarge;
  PopupMenu menu(split_popup_text(text), false);
  if (int refused = menu.refusal()) return refused;
  if (kind < 0 || kind > 3) kind = 0;
  menu.place(clamp16(x), clamp16(y), kind);
  return menu.run(kind);
}

// 660: text, x, y, kind → result, also the value of a menu event.
void op_PopupMenu() {
  // The operands come off in reverse order and the declarators are evaluated left to right, so
  // `kind` must stay first.
  int32_t kind = pop_int(), y = pop_int(), x = pop_int();
  std::string text = take_zero_terminated(pop_far());
  int result = show_popup_menu(text, x, y, kind);
  // A result of -2 is stored here as 65534 but pushed as -2.
  event[kEvValue] = uint16_t(result);
  event[kEvKind] = kEventMenu;
  push_int(result);
}

}  // namespace qel
