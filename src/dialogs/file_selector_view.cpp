/*
 * Draws the file selector and tells which part of it a pointer position falls on. Drawing and hit
 * testing both take their corners from area(), which works them out anew from the layout table and
 * the current screen, so a change there moves both together. The view keeps no selection: the
 * caller passes directory, scroll position, row and focus with each call. In a graphics mode
 * draw_box fills every item's area, so path, fields, list and focus mark have to be drawn after
 * it.
 */
#include "dialogs/file_selector_view.h"

#include <algorithm>

#include "dialogs/dialog_colors.h"
#include "dialogs/box_drawing.h"
#include "dialogs/text_cells.h"
#include "screen/cursor.h"
#include "screen/output.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

struct Cells {
  int col, row, w, h;
};
// Indexed by the kItem constants, as is kLabels, so the order of the rows must follow them.
// Columns and rows count from the box's own corner.
constexpr Cells kLayout[10] = {{0, 0, 41, 22}, {1, 2, 39, 3},  {1, 6, 7, 3},   {8, 6, 7, 3},   {15, 6, 7, 3},
                               {23, 6, 17, 3}, {1, 9, 21, 12}, {23, 12, 17, 3}, {23, 15, 17, 3}, {23, 18, 17, 3}};
const char* const kLabels[10] = {nullptr, nullptr, "#", "\\", "..", nullptr, nullptr, nullptr, "    Ok", "  Cancel"};

constexpr int kPathShown = 33, kTextRowChars = 15, kGraphicsRowChars = 14, kBarWidth = 128;

uint8_t box_color() { return dialog_high(kDialogAlert); }
uint16_t text_colors() { return colors_of(dialog_low(kDialogAlert), dialog_high(kDialogAlert)); }
// An Area includes its last column and row while box_of_corners takes the ends as exclusive, hence
// the added 1.
Box box_of(const SelectorView::Area& a) { return box_of_corners(a.x1, a.y1, a.x2 + 1, a.y2 + 1); }
// Also the height of the arrows and the thumb: a 16-pixel font gives 18, an 8-pixel font the
// minimum of 12.
int scroll_width() { return std::max(screen.fontHeight + 2, 12); }

// An entry as the list shows it: its NUL bytes as blanks.
std::string shown_entry(const std::string& e, size_t chars) {
  std::string s = e.substr(0, chars);
  std::replace(s.begin(), s.end(), '\0', ' ');
  return s;
}

}  // namespace

// The font height is taken once here, but scroll_width() reads it from the screen at each call, so
// a view must not be used across a change of screen mode.
SelectorView::SelectorView(const std::string& title) : title_(title), f_(screen.fontHeight) {}

bool SelectorView::text_mode() const { return screen.textMode != 0; }

SelectorView::Area SelectorView::area(int item) const {
  const Cells& c = kLayout[item];
  if (text_mode()) {
    // On 80 x 25 cells the offsets are 0 and 2, so the box covers columns 0 to 39 and rows 2 to
    // 23.
    int x = c.col + ((screen.columns - 80) >> 2), y = c.row + ((screen.rows - 20) >> 1);
    int w = c.w - (item == kItemDrives || item == kItemRoot ? 1 : 0);
    if (item == kItemBox && screen.columns == 80) w = 40;
    return Area{x, y, x + w - 1, y + c.h - 1};
  }
  // Each area is inset by 6 pixels left and right and by 3 * (f_ / 4) above and below, which
  // leaves gaps between neighbours. On 640 x 480 with a 16-pixel font the box runs from (161, 75)
  // to (477, 403).
  int x1 = 8 * c.col + ((screen.screenRect.x2 - 328) >> 1) + 6;
  int y1 = f_ * c.row + 3 * (f_ / 4) + ((screen.screenRect.y2 - 22 * f_) >> 1);
  return Area{x1, y1, x1 + 8 * c.w - 12, y1 + f_ * c.h - 6 * (f_ / 4)};
}

void SelectorView::label(int item, int offset, const std::string& text) const {
  Area a = area(item);
  if (text_mode()) return put_cells(a.x1 + 3 + offset, a.y1 + 1, text, screen.attribute);
  draw_text(a.x1 + (item == kItemDrives ? 14 : 18) + 8 * offset, a.y2 - f_ / 3, text, text_colors());
}

void SelectorView::item_frame(int item, bool focused) const {
  Area a = area(item);
  text_frame(focused ? 2 : 1, a.x1, a.y1, a.x2, a.y2, screen.attribute, false);
}

void SelectorView::draw_box() const {
  Area b = area(kItemBox);
  std::string title = title_.substr(0, 36);
  int len = int(title.size());
  if (text_mode()) {
    text_frame(screen.columns == 80 ? 0 : 2, b.x1, b.y1, b.x2, b.y2, screen.attribute, true);
    // Centres the title in 38 cells: one of 10 characters starts 16 cells from the box's left
    // edge. The graphics branch does the same in pixels, 4 for each unused character.
    put_cells(b.x1 + (38 - len) / 2 + 2, b.y1 + 1, title, screen.attribute);
  } else {
    fill_box(box_of(b), kPatternEmpty, colors_of(box_color(), box_color()));
    raised_frame(box_of(b));
    Box bar{int16_t(b.x1 + 2), int16_t(b.y1 + 2), int16_t(b.x2 - b.x1 - 3), int16_t(f_ + 6)};
    fill_box(bar, kPatternTitle, text_colors());
    draw_text(b.x1 + (38 - len) * 4, text_bottom_in(bar), title, text_colors());
  }
  for (int i = kItemPath; i <= kItemCancel; i++) {
    Area a = area(i);
    if (text_mode()) {
      text_frame(1, a.x1, a.y1, a.x2, a.y2, screen.attribute, true);
    } else {
      fill_box(box_of(a), kPatternEmpty, colors_of(box_color(), box_color()));
      raised_frame(box_of(a));
    }
    if (kLabels[i]) label(i, 0, kLabels[i]);
  }
}

void SelectorView::draw_path(const std::string& directory) const {
  std::string rest = directory.size() > 2 ? directory.substr(2) : "";
  // The drive prefix stays and the end of a long path is kept: of 40 characters after the prefix,
  // the first 7 go. Padding to full width wipes what a longer path left behind.
  if (rest.size() > kPathShown) rest = rest.substr(rest.size() - kPathShown);
  rest.resize(kPathShown, ' ');
  label(kItemPath, 0, directory.substr(0, 2));
  label(kItemPath, 2, rest);
}

void SelectorView::draw_field(int item, const std::string& text, int cursor) const {
  label(item, 0, text);
  // A negative cursor means the field is drawn without one.
  if (cursor < 0) return;
  Area a = area(item);
  if (text_mode()) {
    int column = a.x1 + 3 + cursor, row = a.y1 + 1;
    if (column < 0 || column >= screen.columns || row < 0 || row >= screen.rows) return;
    screen.curCol = uint16_t(column);
    screen.curRow = uint16_t(row);
    place_text_cursor();
    SyncCursor();
  } else {
    // The character under the cursor in reverse colours.
    uint16_t c = text_colors();
    // The cursor must not lie past the end of the text, or substr throws; exactly at the end it
    // yields nothing to draw.
    draw_text(a.x1 + 18 + 8 * cursor, a.y2 - f_ / 3, text.substr(size_t(cursor), 1), uint16_t(c >> 8 | c << 8));
  }
}

void SelectorView::draw_list(const FileList& list, int top, int row, bool focused) const {
  Area a = area(kItemList);
  // An empty list gets no selection bar even when it has the focus.
  bool selected = focused && list.size() > 0;
  if (text_mode()) {
    for (int i = 0; i < kListRows; i++) {
      int e = top + i;
      std::string shown = e < list.size() ? shown_entry(list.entry(e), kTextRowChars) : std::string(kTextRowChars, ' ');
      put_cells(a.x1 + 1, a.y1 + 1 + i, shown, screen.attribute);
    }
    // The scroll column: its arrows over the frame's left edge.
    text_frame(1, a.x1 + 18, a.y1 + 1, a.x1 + 19, a.y1 + kListRows, screen.attribute, false);
    // The arrows stand on rows 2 and 9 of the area, the same rows that list_hit takes for Up and
    // Down.
    put_cells(a.x1 + 18, a.y1 + 2, "\x1E", screen.attribute);
    put_cells(a.x1 + 18, a.y1 + kListRows - 1, "\x1F", screen.attribute);
    if (selected) reverse_cells(a.x1 + 1, a.y1 + 1 + row, a.x1 + kTextRowChars, a.y1 + 1 + row);
    return;
  }
  int w = scroll_width();
  // The rows' band, the selection bar's included.
  fill_box(box_of_corners(a.x1 + 1, a.y1 + 1, a.x2 - w, a.y2), kPatternEmpty, colors_of(box_color(), box_color()));
  for (int i = 0; i < kListRows; i++) {
    int e = top + i;
    std::string shown = e < list.size() ? shown_entry(list.entry(e), kGraphicsRowChars) : std::string(kGraphicsRowChars, ' ');
    draw_text(a.x1 + 8, a.y1 + 4 + (i + 1) * f_ - 1, shown, text_colors());
  }
  int bx = a.x2 - w;
  uint16_t colors = text_colors();
  Box up{int16_t(bx), int16_t(a.y1 + 1), int16_t(w), int16_t(w)};
  Box down{int16_t(bx), int16_t(a.y2 - w), int16_t(w), int16_t(w)};
  Box track = box_of_corners(bx, up.bottom(), bx + w, down.y);
  fill_box(box_of_corners(bx, a.y1 + 1, a.x2, a.y2), kPatternEmpty, colors_of(box_color(), box_color()));
  for (const Box* arrow : {&up, &down}) {
    raised_frame(*arrow);
    draw_centred_glyph(*arrow, arrow == &up ? 0x1E : 0x1F, colors);
  }
  outline_box(track, uint8_t(colors));
  // A list that fits has no thumb, which also keeps the divisor below above zero. With 30 entries
  // and top at 10 the thumb stands halfway down its room: 113 * 10 / 20 = 56 pixels when the room
  // is 113. list_hit repeats this formula, so the two must change together.
  if (list.size() > kListRows) {
    int offset = thumb_room() * top / (list.size() - kListRows);
    raised_frame(Box{int16_t(bx), int16_t(track.y + offset), int16_t(w), int16_t(w)});
  }
  // Inverts pixels already drawn, so it has to come after the row texts.
  if (selected) invert_box(Box{int16_t(a.x1 + 4), int16_t(a.y1 + 4 + row * f_), int16_t(kBarWidth), int16_t(f_)});
}

int SelectorView::thumb_track_top() const { return area(kItemList).y1 + 1 + scroll_width(); }

// The thumb (a square as wide as the bar) travels the track less its own length.
int SelectorView::thumb_room() const {
  Area a = area(kItemList);
  int w = scroll_width();
  // Stays at least 1 even where the track is no longer than the thumb.
  return std::max(1, (a.y2 - w) - thumb_track_top() - w);
}

void SelectorView::mark_focus(int item, bool on) const {
  // The box and the path cannot take the focus.
  if (item < kItemDrives) return;
  if (text_mode()) return item_frame(item, on);
  Area a = area(item);
  // The mark lies 2 pixels outside the item, within the gap that area() leaves, so switching it
  // off needs no redraw of the item itself.
  Box around = box_of_corners(a.x1 - 2, a.y1 - 2, a.x2 + 3, a.y2 + 3);
  if (on) raised_frame(around);
  else outline_box(around, box_color());
}

int SelectorView::item_at(const PointerSample& p) const {
  // In a text mode the pointer still counts 8 units to a cell in both directions.
  int x = text_mode() ? p.x / 8 : p.x, y = text_mode() ? p.y / 8 : p.y;
  for (int i = kItemDrives; i <= kItemCancel; i++) {
    Area a = area(i);
    // Strict comparisons leave out the frame, so a click on a border hits nothing.
    if (a.x1 < x && x < a.x2 && a.y1 < y && y < a.y2) return i;
  }
  return -1;
}

// Expects a point for which item_at gave the list. A Row may lie below the last entry, since rows
// are not checked against the entry count here; the caller has to do that.
ListHit SelectorView::list_hit(const PointerSample& p, int entries, int top) const {
  Area a = area(kItemList);
  ListHit hit;
  if (text_mode()) {
    int x = p.x / 8, y = p.y / 8, inner = y - a.y1;  // 1 to 10
    if (x >= a.x1 + 18) {
      static const ListHit::Part kParts[9] = {ListHit::None, ListHit::Up, ListHit::PageUp, ListHit::PageUp, ListHit::None,
                                              ListHit::None, ListHit::PageDown, ListHit::PageDown, ListHit::Down};
      static const int kTicks[9] = {0, 1, 3, 2, 0, 0, 2, 3, 1};
      int k = inner - 1;  // the scroll frame's inner row
      // k is 0 and 9 on the scroll frame's corners, which do nothing. The page rows next to the
      // arrows wait 3 ticks, those nearer the middle 2.
      if (k >= 1 && k <= 8) hit.part = kParts[k], hit.repeat_ticks = kTicks[k];
    } else if (x <= a.x1 + 16) {
      hit.part = ListHit::Row, hit.row = inner - 1;
    }
    return hit;
  }
  int w = scroll_width(), bx = a.x2 - w;
  if (p.x < bx) {
    int row = (p.y - (a.y1 + 4)) / f_;
    // The test on p.y is needed because division rounds toward zero, which would turn a point just
    // above the first row into row 0.
    if (p.y >= a.y1 + 4 && row < kListRows) hit.part = ListHit::Row, hit.row = row;
    return hit;
  }
  int track_top = thumb_track_top(), track_bottom = a.y2 - w;
  if (p.y < track_top) return ListHit{ListHit::Up, 0, 1};
  if (p.y >= track_bottom) return ListHit{ListHit::Down, 0, 1};
  if (entries <= kListRows) return hit;
  int thumb = track_top + thumb_room() * top / (entries - kListRows);
  if (p.y < thumb) return ListHit{ListHit::PageUp, 0, 2};
  if (p.y >= thumb + w) return ListHit{ListHit::PageDown, 0, 2};
  hit.part = ListHit::Thumb;
  return hit;
}

}  // namespace qel
