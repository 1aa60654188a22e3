/*
 * Runs the modal file selector and gives back a path, or an empty string when it is cancelled.
 * SelectFile saves the screen under the dialog and calls run, whose loop sends keys to on_key and
 * left clicks to on_click until finish sets an outcome. Both lead to activate, which switches to
 * the drives, climbs directories, edits a field or chooses an entry. Directory, mask, name and
 * list position are shared by the handlers, and a change of directory, mask or drives view reads
 * the list anew. The list's block must be allocated before run.
 */
#include "dialogs/file_selector.h"

#include <algorithm>
#include <optional>

#include "dialogs/dialog_input.h"
#include "dialogs/file_list.h"
#include "dialogs/file_selector_view.h"
#include "dialogs/name_template.h"
#include "dialogs/saved_screen.h"
#include "dialogs/string_operands.h"
#include "dialogs/windows.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "screen/drivers.h"
#include "screen/screen_state.h"
#include "system/keyboard.h"
#include "values/string_heap.h"

namespace qel {

namespace {

constexpr uint8_t kScanEsc = 1, kScanEquals = 13, kScanBackspace = 14, kScanTab = 15, kScanEnter = 28,
                  kScanPgUp = 0x49, kScanPgDn = 0x51;
constexpr int kFirstFocus = kItemDrives, kLastFocus = kItemCancel;

// What ended a field's edit.
struct EditEnd {
  // Stays None when a click ended the edit, so callers look at click first.
  TemplateEditor::End key = TemplateEditor::End::None;
  std::optional<PointerSample> click;  // on another item
};

class FileSelector {
 public:
  FileSelector(const std::string& title, const std::string& path, const std::string& name)
      : view_(title), name_(to_template(name.substr(0, kTemplateLength))) {
    SplitPath split = split_path(path);
    directory_ = split.directory;
    mask_ = to_template(split.mask);
  }

  bool allocate() { return list_.allocate(); }

  // Runs the dialog; true for OK.
  bool run() {
    view_.draw_box();
    view_.draw_path(directory_);
    view_.draw_field(kItemMask, mask_, -1);
    view_.draw_field(kItemName, name_, -1);
    read_list();
    view_.mark_focus(focus_, true);
    while (!outcome_) {
      PointerSample p = read_pointer();
      uint16_t key;
      if (poll_key(&key)) on_key(key);
      else if (p.buttons & kLeftButton) on_click(p);
      else dialog_idle();
    }
    return *outcome_;
  }

  // The directory is kept without a final backslash, so the root "C:" yields "C:\" before the
  // name.
  std::string result() const {
    std::string path = directory_;
    if (!path.empty()) path += "\\";
    return path + template_name(name_);
  }

 private:
  int entries() const { return list_.size(); }
  void show_list() const { view_.draw_list(list_, top_, row_, focus_ == kItemList); }

  void read_list() {
    if (drives_) list_.read_drives();
    else list_.read_directory(directory_, without_blanks(mask_));
    // The old position may lie beyond the end of the new list, so it goes back to the first entry.
    top_ = row_ = 0;
    show_list();
  }

  void set_focus(int item) {
    if (item == focus_) return;
    // The list is drawn differently with and without the focus, so it is redrawn when it gains or
    // loses it.
    bool list_changes = item == kItemList || focus_ == kItemList;
    view_.mark_focus(focus_, false);
    focus_ = item;
    view_.mark_focus(focus_, true);
    if (list_changes) show_list();
  }

  // Just records the answer: the caller carries on, and run leaves its loop once the handler has
  // returned.
  void finish(bool ok) { outcome_ = ok; }

  // ---- Keys outside the fields: scan code first, then the character ----
  void on_key(uint16_t key) {
    uint8_t scan = uint8_t(key >> 8), ch = uint8_t(key);
    switch (scan) {
      case kScanEsc: return finish(false);
      case kScanEnter: case kScanEquals:
        if (focus_ == kItemOk || focus_ == kItemCancel) return finish(focus_ == kItemOk);
        // Elsewhere than on the two buttons, Enter and the equals key do what a click on the
        // focused item does.
        return activate(focus_);
      case kScanBackspace:
        name_ = to_template("");
        set_focus(kItemName);
        return activate(kItemName);
      case kScanTab: {
        // Shift-Tab arrives with a zero character. Adding span - 1 is one step back modulo the
        // span and avoids a negative remainder: with a span of 8, index 0 goes to (0 + 7) % 8 = 7.
        int span = kLastFocus - kFirstFocus + 1, step = ch ? 1 : span - 1;
        return set_focus(kFirstFocus + (focus_ - kFirstFocus + step) % span);
      }
      case kScanHome: case kScanUp: case kScanPgUp: case kScanEnd: case kScanDown: case kScanPgDn:
        set_focus(kItemList);
        return move(scan);
      default: break;
    }
    switch (ch >= 'a' && ch <= 'z' ? ch - 32 : ch) {
      case ' ':
        set_focus(kItemList);
        row_ = 0;
        return show_list();
      case '#': return use(kItemDrives);
      case '*': return use(kItemMask);
      case '.': return use(kItemParent);
      case '/': case '\\': return use(kItemRoot);
      case 'A': case 'C': return finish(false);
      case 'F': case 'N': return use(kItemName);
      case 'O': return finish(true);
      default: return;
    }
  }

  void use(int item) {
    set_focus(item);
    activate(item);
  }

  // ---- The list ----
  void move(uint8_t scan) {
    int n = entries();
    if (n == 0) return;
    // The highest first entry that still fills the window; 0 when the whole list fits.
    int last_top = std::max(0, n - kListRows);
    switch (scan) {
      case kScanUp:
        if (row_ > 0) row_--;
        else top_ = std::max(0, top_ - 1);
        break;
      case kScanDown:
        if (row_ < kListRows - 1 && top_ + row_ + 1 < n) row_++;
        else if (row_ == kListRows - 1 && top_ + row_ + 1 < n) top_ = std::min(top_ + 1, last_top);
        break;
      case kScanPgUp:
        // The first press goes to the top row of the window; from there, further presses scroll by
        // nine entries.
        if (row_ != 0) row_ = 0;
        else top_ = std::max(0, top_ - 9);
        break;
      case kScanPgDn:
        if (n <= kListRows) top_ = 0, row_ = n - 1;
        else top_ = std::min(top_ + 9, last_top);
        break;
      case kScanHome: top_ = row_ = 0; break;
      case kScanEnd:
        if (n <= kListRows) top_ = 0, row_ = n - 1;
        else top_ = last_top, row_ = kListRows - 1;
        break;
      default: break;
    }
    show_list();
  }

  // Acts on the selected entry by its kind byte: a subdirectory or a drive becomes the new
  // directory and the list is read again, while a file goes into the name field.
  void choose_entry() {
    if (entries() == 0) return;
    std::string e = list_.entry(top_ + row_);
    if (e[0] == '\\') {
      std::string deeper = directory_ + "\\" + without_blanks(e.substr(2, 12));
      // A path that would grow too long is refused before anything has changed.
      if (deeper.size() > kMaxPath) return;
      directory_ = deeper;
    } else if (e[0] == '#') {
      directory_ = std::string(1, e[2]) + ":";
      drives_ = false;
    } else {
      std::string chosen = e.substr(2, kTemplateLength);
      // An entry without an extension has a blank here; the dot brings it into the form of name_
      // before the two are compared.
      chosen[kTemplateDot] = '.';
      // Choosing the file that is already in the name field confirms the dialog, so a second click
      // on the same row works as OK.
      if (chosen == name_) return finish(true);
      name_ = chosen;
      return view_.draw_field(kItemName, name_, -1);
    }
    view_.draw_path(directory_);
    read_list();
  }

  void on_list_click(const PointerSample& p) {
    ListHit hit = view_.list_hit(p, entries(), top_);
    set_focus(kItemList);
    switch (hit.part) {
      case ListHit::Row:
        // A window row below the last entry takes the focus but selects nothing.
        if (top_ + hit.row < entries()) {
          row_ = hit.row;
          show_list();
          choose_entry();
        }
        break;
      case ListHit::Up: case ListHit::Down: case ListHit::PageUp: case ListHit::PageDown: {
        // Indexed by hit.part, so the order must follow the ListHit parts, with Up to PageDown at
        // 2 to 5. A reordered enum would scroll the wrong way.
        static const uint8_t kScans[] = {0, 0, kScanUp, kScanDown, kScanPgUp, kScanPgDn};
        move(kScans[hit.part]);
        // Returns without waiting for the release, so run finds the button still down and scrolls
        // again.
        return wait_ticks(hit.repeat_ticks);  // held, it acts again
      }
      case ListHit::Thumb: return drag_thumb(p);
      case ListHit::None: break;
    }
    wait_buttons_released();
  }

  // Needs more entries than kListRows and a room above zero, since both serve as divisors.
  void drag_thumb(const PointerSample& start) {
    int room = view_.thumb_room(), n = entries();
    // The distance from the thumb's top to the pointer, held during the drag so that the thumb
    // does not jump to the pointer at the start.
    int grab = start.y - (view_.thumb_track_top() + room * top_ / (n - kListRows));
    for (PointerSample p = start; p.buttons & kLeftButton; p = read_pointer()) {
      int offset = std::clamp(p.y - grab - view_.thumb_track_top(), 0, room);
      // Scales the thumb's offset to a first entry: with a room of 50 and 20 entries more than
      // fit, offset 25 gives 20 * 25 / 50 = 10.
      int top = std::clamp((n - kListRows) * offset / room, 0, n - kListRows);
      if (top != top_) {
        top_ = top;
        row_ = std::min(row_, n - 1 - top_);
        show_list();
      } else {
        dialog_idle();
      }
    }
  }

  // ---- Items ----
  void on_click(const PointerSample& p) {
    int item = view_.item_at(p);
    if (item == kItemList) return on_list_click(p);
    if (item == kItemOk || item == kItemCancel) {
      wait_buttons_released();
      return finish(item == kItemOk);
    }
    // Anything before the first focusable item, such as a click that hits nothing, just waits for
    // the release.
    if (item >= kFirstFocus) {
      set_focus(item);
      activate(item);
    }
    // Without this wait a held button would activate the item again on the next pass of run,
    // flipping the drives view back and forth.
    wait_buttons_released();
  }

  void activate(int item) {
    switch (item) {
      case kItemDrives:
        drives_ = !drives_;
        return read_list();
      case kItemRoot:
      case kItemParent: {
        // Never shorter than the drive: "X:" is its root.
        size_t slash = directory_.rfind('\\');
        // Parent cuts at the last backslash: "C:\A\B" becomes "C:\A", then "C:". Root, or a path
        // with no backslash, keeps the two characters of the drive.
        size_t cut = item == kItemRoot || slash == std::string::npos ? 2 : std::max<size_t>(2, slash);
        directory_ = directory_.substr(0, cut);
        drives_ = false;
        view_.draw_path(directory_);
        return read_list();
      }
      case kItemMask: return edit_mask();
      case kItemList: return choose_entry();
      case kItemName: return edit_name();
      case kItemOk: case kItemCancel: return finish(item == kItemOk);
      default: return;
    }
  }

  // Every key goes to the editor until Enter, Tab, Shift-Tab or a click on
  // another item ends the edit.
  EditEnd edit(int item, std::string* text, bool wildcards) {
    TemplateEditor editor(text, wildcards);
    EditEnd end;
    view_.draw_field(item, *text, editor.cursor());
    while (end.key == TemplateEditor::End::None) {
      PointerSample p = read_pointer();
      uint16_t key;
      if (poll_key(&key)) {
        end.key = editor.key(key);
        view_.draw_field(item, *text, editor.cursor());
      } else if ((p.buttons & kLeftButton) && view_.item_at(p) != item && view_.item_at(p) >= 0) {
        // The click is handed back instead of handled here, so that the caller can finish with the
        // field first.
        end.click = p;
        break;
      } else {
        dialog_idle();
      }
    }
    view_.draw_field(item, *text, -1);
    return end;
  }

  void edit_mask() {
    EditEnd end = edit(kItemMask, &mask_, true);
    // The new mask applies however the edit ended, and the list is read before a click is passed
    // on, so a click on a row meets the entries now shown.
    drives_ = false;
    read_list();
    // May lead straight into the edit of the other field, which then runs nested inside this call.
    if (end.click) return on_click(*end.click);
    if (end.key == TemplateEditor::End::Tab) set_focus(kItemList);
    else if (end.key == TemplateEditor::End::ShiftTab) set_focus(kItemParent);
  }

  void edit_name() {
    EditEnd end = edit(kItemName, &name_, false);
    if (end.click) return on_click(*end.click);
    // Tab moves on to OK without confirming the name.
    if (end.key == TemplateEditor::End::Tab) return set_focus(kItemOk);
    if (end.key == TemplateEditor::End::ShiftTab) set_focus(kItemList);
    if (name_[0] != ' ') finish(true);
  }

  SelectorView view_;
  FileList list_;
  std::string directory_, mask_, name_;  // mask and name in the template
  // top_ is the first entry shown and row_ the selection's row within the window, so the selected
  // entry is top_ + row_.
  int top_ = 0, row_ = 0, focus_ = kItemName;
  bool drives_ = false;
  // Empty while the dialog runs, then true for OK and false for cancel.
  std::optional<bool> outcome_;
};

}  // namespace

std::string SelectFile(const std::string& title, const std::string& path, const std::string& name) {
  WindowDrawing neutral;
  FileSelector selector(title, path, name);
  // The block is obtained before anything is saved or drawn, so a shortage of memory leaves the
  // screen as it was.
  if (!selector.allocate()) raise(kErrOutOfMemory);
  bool ok;
  if (screen.textMode) {
    SavedTextScreen saved;
    ok = selector.run();
  } else {
    // A second view, built from the same title, supplies the area to save before the selector
    // draws over it.
    SelectorView::Area b = SelectorView(title).box();
    SavedUnder saved(b.x1, b.y1, b.x2, b.y2);
    ok = selector.run();
  }
  end_dialog_input();
  return ok ? selector.result() : "";
}

namespace {
// Operands: [title,] path, name, and a reference to the string variable
// that gets the result.
void file_select(bool titled) {
  // Operands come off the stack last first: the target, the name, the path and then the title if
  // there is one.
  FarPtr target = pop_far();
  std::string name = take_zero_terminated(pop_far());
  std::string path = take_zero_terminated(pop_far());
  std::string title = titled ? take_zero_terminated(pop_far()).substr(0, 36) : " Fileselect ";
  std::string result = SelectFile(title, path, name);
  AssignString(target, new_temp_string(result));
}
}  // namespace

// 652: path, name, v.
void op_FileSelect() { file_select(false); }

// 1038: title, path, name, v.
void op_FileSelectTitled() { file_select(true); }

}  // namespace qel
