// What the file selector shows and where: ten items laid out on a box of
// 41 x 22 character cells, drawn with box characters in a text mode and
// with raised frames in a graphics mode, and which item the pointer is on.
#pragma once

#include <string>

#include "dialogs/dialog_input.h"
#include "dialogs/file_list.h"

namespace qel {

// Items of the layout.
constexpr int kItemBox = 0, kItemPath = 1, kItemDrives = 2, kItemRoot = 3, kItemParent = 4, kItemMask = 5,
              kItemList = 6, kItemName = 7, kItemOk = 8, kItemCancel = 9;
constexpr int kListRows = 10;

// A click on the list: a row, or a part of its scroll bar.
struct ListHit {
  enum Part { None, Row, Up, Down, PageUp, PageDown, Thumb } part = None;
  int row = 0;           // Row: 0 to 9
  int repeat_ticks = 0;  // arrows and page areas act again after this many ticks
};

class SelectorView {
 public:
  explicit SelectorView(const std::string& title);

  // Inclusive corners of item i: character cells (0-based) in a text mode,
  // pixels in a graphics mode.
  struct Area {
    int x1, y1, x2, y2;
  };
  Area area(int item) const;
  // The whole box in pixels (graphics modes), for saving what lies under it.
  Area box() const { return area(kItemBox); }

  void draw_box() const;
  void draw_path(const std::string& directory) const;
  void draw_field(int item, const std::string& text, int cursor) const;
  void draw_list(const FileList& list, int top, int row, bool focused) const;
  void mark_focus(int item, bool on) const;

  // The item whose inside holds the pointer (2 to 9, and 6 for the list), or -1.
  int item_at(const PointerSample& p) const;
  ListHit list_hit(const PointerSample& p, int entries, int top) const;
  // Graphics: where the list's thumb may travel, and the top entry for a
  // thumb offset.
  int thumb_room() const;
  int thumb_track_top() const;

 private:
  bool text_mode() const;
  void label(int item, int offset, const std::string& text) const;
  void item_frame(int item, bool focused) const;

  std::string title_;
  int f_;  // font height
};

}  // namespace qel
