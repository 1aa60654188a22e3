/*
 * Reads typed lines with an editor on the screen, and splits typed lines or channel input into
 * comma-separated items. next_input_item goes by the selected channel: for the screen it takes
 * items from pending_line and starts an edit when that is empty; otherwise it reads characters
 * straight from the channel. An edit is one LineEditor, which loops on wait_key, changes the line
 * and redraws it whole. The history, the overwrite switch and pending_line outlast an edit;
 * line_input_init resets them.
 */
#include "system/line_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "machine/errors.h"
#include "machine/run_time_state.h"
#include "screen/cursor.h"
#include "screen/output.h"
#include "screen/screen_state.h"
#include "system/channel_output.h"
#include "system/channels.h"
#include "system/keyboard.h"
#include "values/string_heap.h"

namespace qel {

namespace {

constexpr int kHistorySlots = 5;
constexpr size_t kHistoryLine = 99;
constexpr size_t kChannelLineMax = 261;

// What is left of the last typed line after the items already taken; when it is empty, the next
// keyboard item starts a new edit.
std::string pending_line;

// Five lines; the newest is stored in the browse slot, and the write slot
// then moves back one, so Up walks from the newest to older lines.
std::string history[kHistorySlots];
int write_slot, browse_slot;
bool history_on;
uint8_t overwrite_switch;  // top bit set: overwrite mode
bool editing;              // the character under the cursor shows in exchanged colours
KEPT_WITH_THE_RUN(pending_line);
KEPT_WITH_THE_RUN(history);
KEPT_WITH_THE_RUN(write_slot);
KEPT_WITH_THE_RUN(browse_slot);
KEPT_WITH_THE_RUN(history_on);
KEPT_WITH_THE_RUN(overwrite_switch);
KEPT_WITH_THE_RUN(editing);

int next_slot(int s) { return (s + 1) % kHistorySlots; }
int previous_slot(int s) { return (s + kHistorySlots - 1) % kHistorySlots; }

void out(const char* chars, size_t n) { OutputChars(reinterpret_cast<const uint8_t*>(chars), n); }
void out(const std::string& s) { out(s.data(), s.size()); }

class LineEditor {
 public:
  LineEditor(size_t max, const std::string& initial)
      : max_(max), line_(initial.substr(0, max)), shown_(line_.size()) {
    browse_slot = write_slot;
    editing = true;
    // Counting scrolls from here lets redraw find the start row again after the text has moved up.
    screen.scrollCount = 0;
    // On kChannelScreen, characters below 32 that run does not handle itself are ignored; on
    // another channel they enter the line.
    min_char_ = outputChannel == kChannelScreen ? 32 : 0;
    start_col_ = GetCursorColumn();
    start_row_ = GetCursorRow();
    // Text to edit is shown at once; an empty line shows when typed.
    if (!line_.empty()) redraw();
  }

  std::string run() {
    for (;;) {
      uint16_t key = wait_key();
      uint8_t c = uint8_t(key), scan = uint8_t(key >> 8);
      if (c == '\r' || c == '\n') break;
      if (c == '\b') {
        if (cursor_ == 0) continue;
        line_.erase(--cursor_, 1);
        redraw();
      } else if (c == 27 && scan != 0) {
        // Only a 27 with a scan code, the Esc key, empties the line; without one it is treated as
        // an ordinary character.
        line_.clear();
        cursor_ = 0;
        redraw();
      } else if (c == 0) {
        extended_key(scan);
      } else if (c >= min_char_) {
        enter(c);
        redraw();
      }
    }
    accept();
    return line_;
  }

 private:
  void extended_key(uint8_t scan) {
    switch (scan) {
      case kScanIns: overwrite_switch = uint8_t(~overwrite_switch); return;
      case kScanDel:
        if (cursor_ == line_.size()) return;
        line_.erase(cursor_, 1);
        break;
      case kScanLeft:
        if (cursor_ > 0) cursor_--;
        break;
      case kScanRight: cursor_ = std::min(cursor_ + 1, line_.size()); break;
      case kScanHome: cursor_ = 0; break;
      case kScanEnd: cursor_ = line_.size(); break;
      case kScanUp:
        if (!history_on) cursor_ = 0;
        else load_history(browse_slot = next_slot(browse_slot));
        break;
      case kScanDown:
        if (!history_on) cursor_ = line_.size();
        else load_history(browse_slot = previous_slot(browse_slot));
        break;
      default: return;
    }
    redraw();
  }

  void enter(uint8_t c) {
    bool overwrite = overwrite_switch & 0x80;
    // In a full line, insert mode rings the bell, while overwrite mode still replaces characters
    // but ignores one typed at the end.
    if (line_.size() >= max_) {
      if (!overwrite) {
        bios_bell();
      } else if (cursor_ < line_.size()) {
        line_[cursor_++] = char(c);
      }
      return;
    }
    if (overwrite && cursor_ < line_.size()) line_[cursor_] = char(c);
    else line_.insert(cursor_, 1, char(c));
    cursor_++;
  }

  // A recalled line longer than this edit allows is cut to its maximum.
  void load_history(int slot) {
    line_ = history[slot].substr(0, max_);
    cursor_ = line_.size();
  }

  // Draws the line from its start position. shown_ is the length drawn last time, so a line cut
  // from 5 characters to 3 gets 2 blanks over its old tail.
  void redraw() {
    SetCursorLinear(start_col_, start_row_ - screen.scrollCount);
    out(line_.data(), cursor_);
    char at = cursor_ < line_.size() ? line_[cursor_] : ' ';
    uint16_t colors = screen.colors;
    // Exchanges the two bytes, 0107h to 0701h, for this one character.
    if (editing) screen.colors = uint16_t(colors << 8 | colors >> 8);
    out(&at, 1);
    screen.colors = colors;
    if (cursor_ < line_.size()) out(line_.substr(cursor_ + 1));
    if (line_.size() < shown_) out(std::string(shown_ - line_.size(), ' '));
    // Clears the exchanged-colour cell left just past the text when the cursor moves back from the
    // end.
    out(" ", 1);
    SetCursorLinear(start_col_ + int(cursor_), start_row_ - screen.scrollCount);
    shown_ = line_.size();
  }

  void accept() {
    if (!line_.empty()) history[browse_slot] = line_.substr(0, kHistoryLine);
    // With write_slot 0, the first line goes to slot 0 and write_slot becomes 4; in the next edit
    // Up steps from 4 to 0 and finds it.
    write_slot = previous_slot(write_slot);
    editing = false;
    redraw();
    // This stays selected after the edit, even if the edit began on another channel.
    outputChannel = kChannelScreen;
    out("\r\n", 2);
  }

  size_t max_;
  std::string line_;
  size_t cursor_ = 0, shown_;
  uint8_t min_char_;
  int start_col_, start_row_;
};

// An item is quoted when it starts with a double quote; a comma then ends
// it only right after a double quote, which is dropped with the comma.
bool ends_item(char c, bool quoted, std::string* item) {
  if (c != ',') return false;
  if (!quoted) return true;
  if (item->empty() || item->back() != '"') return false;
  item->pop_back();
  return true;
}

// For the typed line "a,b",c the first comma follows a letter and is kept, the second follows a
// quote and ends the item: a,b is returned and c waits in pending_line.
std::string keyboard_item() {
  if (pending_line.empty()) pending_line = edit_line(255, "");
  std::string item;
  bool quoted = !pending_line.empty() && pending_line[0] == '"';
  size_t i = quoted ? 1 : 0;
  for (; i < pending_line.size(); i++) {
    if (ends_item(pending_line[i], quoted, &item)) {
      pending_line.erase(0, i + 1);
      return item;
    }
    item += pending_line[i];
  }
  if (quoted && !item.empty() && item.back() == '"') item.pop_back();
  pending_line.clear();
  return item;
}

std::string channel_item(int16_t entry) {
  std::string item;
  int c = channel_read_char(entry);
  bool quoted = c == '"';
  if (quoted) c = channel_read_char(entry);
  while (c != '\n' && c != kEndMarker && !ends_item(char(c), quoted, &item)) {
    if (item.size() < kMaxStringLength) item += char(c);  // a longer item keeps what a string holds
    c = channel_read_char(entry);
  }
  // The CR has to go first, since it would hide a closing quote in front of it.
  if (!item.empty() && item.back() == '\r') item.pop_back();
  if (quoted && !item.empty() && item.back() == '"') item.pop_back();
  return item;
}

}  // namespace

void clear_pending_line() { pending_line.clear(); }

void line_input_init() {
  pending_line.clear();
  for (auto& h : history) h.clear();
  write_slot = browse_slot = 0;
  const char* setting = std::getenv("QEL_LINE_HISTORY");
  history_on = setting && *setting && std::strcmp(setting, "0") != 0 && std::strcmp(setting, "off") != 0;
  overwrite_switch = 0;
  editing = false;
}

bool screen_input(int16_t entry) { return entry == kChannelScreen || entry == kChannelScreenRaw; }

std::string edit_line(size_t max, const std::string& initial) { return LineEditor(max, initial).run(); }

std::string next_input_item() {
  return screen_input(outputChannel) ? keyboard_item() : channel_item(outputChannel);
}

// False means the channel ended before any character came; an empty line still returns true.
// Reading stops at 261 characters and leaves the rest for the next call.
bool read_channel_line(int16_t entry, std::string* line) {
  struct EndAllowed {  // the end of the file ends the line, not the run
    uint8_t saved = end_allowed;
    EndAllowed() { end_allowed = 1; }
    ~EndAllowed() { end_allowed = saved; }
  } guard;
  line->clear();
  bool any = false;
  while (line->size() < kChannelLineMax) {
    int c = channel_read_char(entry);
    if (c == kEndMarker) break;
    any = true;
    if (c == '\n') break;
    *line += char(c);
  }
  if (!any) {
    // The caller's own setting decides here: an end it did not allow is raised as an error.
    if (!guard.saved) raise(kErrEndOfFile);
    return false;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace qel
