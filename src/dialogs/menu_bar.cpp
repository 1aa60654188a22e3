/*
 * Keeps the menu bar as a chain of far memory blocks, one for each menu, and draws it.
 * set_menu_bar reads the string array into Menu values, stores and links their blocks, and only
 * then sets the shared first_block and count. Drawing and other callers get a menu back through
 * read_menu, which walks the chain and decodes the block again each time. The operations at the
 * end take the program's arguments and pass them on.
 */
#include "dialogs/menu_bar.h"

#include <algorithm>

#include "dialogs/dialog_colors.h"
#include "dialogs/box_drawing.h"
#include "dialogs/menu_items.h"
#include "dialogs/window_frames.h"
#include "dialogs/windows.h"
#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {

namespace {

// A menu's block: next block (2), item count (2), title subscript (4),
// first and last column (2 each), then the title, an empty text and the
// items, each ending in a NUL.
constexpr uint16_t kNext = 0, kItemCount = 2, kSubscript = 4, kFirstColumn = 8, kLastColumn = 10, kTexts = 12;

// Segment of the first menu's block, 0 when there is no bar; changed together with count.
uint16_t first_block;
int count;

// Leaves *at just past the NUL, so repeated calls read one text after another.
std::string read_text(uint16_t seg, uint16_t* at) {
  std::string s;
  for (uint8_t c; (c = peek8(seg, (*at)++)) != 0;) s += char(c);
  return s;
}

void write_text(uint16_t seg, uint16_t* at, const std::string& s) {
  write_block(seg, *at, s.data(), s.size());
  *at = uint16_t(*at + s.size());
  poke8(seg, (*at)++, 0);
}

uint16_t block_of(int k) {
  uint16_t seg = first_block;
  while (k-- > 0 && seg) seg = peek16(seg, kNext);
  return seg;
}

// Columns a title takes: marks and escapes take none.
int title_columns(const std::string& title) { return int(parse_menu_item(title).shown.size()); }

// One element, up to its first NUL.
std::string element_text(FarPtr d, uint32_t e) {
  StringBytes bytes(element_address(d, kStringArray, e));
  std::string_view v = bytes.view();
  // The text is cut because a NUL inside it would end it early in the block and shift every item
  // after it. An element that starts with NUL thus counts as empty.
  return std::string(v.substr(0, v.find('\0')));
}

// Owns the new blocks until the chain is complete, so that an error halfway releases those already
// stored.
struct Built {
  std::vector<uint16_t> blocks;
  ~Built() {
    for (uint16_t b : blocks) far_release(b);
  }
};

uint16_t store_menu(const Menu& m) {
  // The 2 covers the title's NUL and the empty text. Title "File" with items "Open" and "Quit"
  // takes 12 + 6 + 5 + 5 = 28 bytes.
  size_t bytes = kTexts + m.title.size() + 2;
  for (const std::string& item : m.items) bytes += item.size() + 1;
  if (bytes > 0xFFF0) return 0;  // a menu's texts share one segment
  uint16_t seg = far_alloc(uint32_t(bytes));
  if (!seg) return 0;
  poke16(seg, kNext, 0);
  poke16(seg, kItemCount, uint16_t(m.items.size()));
  poke32(far_ptr(seg, kSubscript), uint32_t(m.title_subscript));
  poke16(seg, kFirstColumn, uint16_t(m.first_column));
  poke16(seg, kLastColumn, uint16_t(m.last_column));
  uint16_t at = kTexts;
  write_text(seg, &at, m.title);
  write_text(seg, &at, "");
  for (const std::string& item : m.items) write_text(seg, &at, item);
  return seg;
}

}  // namespace

bool menu_bar_exists() { return count > 0; }
int menu_count() { return count; }

Menu read_menu(int k) {
  Menu m;
  uint16_t seg = block_of(k);
  if (!seg) return m;
  m.first_column = int16_t(peek16(seg, kFirstColumn));
  m.last_column = int16_t(peek16(seg, kLastColumn));
  m.title_subscript = int32_t(peek32(far_ptr(seg, kSubscript)));
  uint16_t at = kTexts;
  m.title = read_text(seg, &at);
  // Skips the empty text between title and items.
  read_text(seg, &at);
  for (int i = peek16(seg, kItemCount); i > 0; i--) m.items.push_back(read_text(seg, &at));
  return m;
}

void free_menu_bar() {
  for (uint16_t seg = first_block; seg;) {
    // The link has to be read before its block is released.
    uint16_t next = peek16(seg, kNext);
    far_release(seg);
    seg = next;
  }
  first_block = 0;
  count = 0;
}

void set_menu_bar(FarPtr d, uint8_t type) {
  require_one_block(d, kErrNotOneDimension, kErrArrayTooBig);
  if (type != kStringArray) raise(kErrArrayType);
  // The checks come first, so a refused array leaves the old bar in place; from here on it is
  // gone, even if memory then runs out.
  free_menu_bar();
  // A title, its items up to an empty element; a further empty element or
  // the end of the array ends the bar.
  std::vector<Menu> menus;
  uint32_t n = array_count_1d(d);
  bool in_menu = false;
  int column = 2;
  // With lower bound 1, "File", "Open", "Quit", "", "Edit", "Cut", "", "" gives two menus: File at
  // subscript 1 in columns 2 to 5, Edit at subscript 5 in columns 6 to 9. Titles adjoin, so space
  // between them must come from blanks in their texts.
  for (uint32_t e = 0; e < n; e++) {
    std::string text = element_text(d, e);
    if (!in_menu) {
      if (text.empty()) break;
      Menu m;
      m.title = text;
      m.title_subscript = int32_t(e) + array_lower_bound;
      m.first_column = column;
      m.last_column = column + title_columns(text) - 1;
      column = m.last_column + 1;
      menus.push_back(m);
      in_menu = true;
    } else if (text.empty()) {
      in_menu = false;
    } else {
      menus.back().items.push_back(text);
    }
  }
  Built built;
  for (const Menu& m : menus) {
    uint16_t seg = store_menu(m);
    // store_menu returns 0 both for texts too long for one segment and for lack of memory, so both
    // raise the same error.
    if (!seg) raise(kErrOutOfMemory);
    if (!built.blocks.empty()) poke16(built.blocks.back(), kNext, seg);
    built.blocks.push_back(seg);
  }
  first_block = built.blocks.empty() ? 0 : built.blocks.front();
  count = int(built.blocks.size());
  // The chain belongs to first_block now; without this the destructor would release the blocks in
  // use.
  built.blocks.clear();
  if (count && !screen.textMode) {
    WindowDrawing scope;
    draw_menu_bar();
  }
}

// ---- Drawing ----
namespace {

Box bar_box() { return Box{0, 0, int16_t(screen.screenRect.x2 + 1), int16_t(screen.fontHeight + 4)}; }

void draw_title(const Menu& m, bool inverted) {
  uint8_t text = dialog_low(kColorsBar), background = dialog_high(kColorsBar);
  MenuItem t = parse_menu_item(m.title);
  uint16_t colors = inverted ? colors_of(background, text) : colors_of(text, background);
  int x = 8 * m.first_column, bottom = 1 + screen.fontHeight;
  draw_text(x, bottom, t.shown, colors);
  if (t.hotkey_index >= 0) {
    // hotkey_index counts shown characters of 8 pixels each, so marks and escapes in the title do
    // not shift the underline.
    int ux = x + 8 * t.hotkey_index;
    horizontal_line(ux, ux + 7, bottom, uint8_t(colors));
  }
}

}  // namespace

void draw_menu_bar() {
  Box bar = bar_box();
  fill_box(bar, kPatternSolid, colors_of(dialog_high(kColorsBar), dialog_high(kColorsBar)));
  raised_frame(bar);
  for (int k = 0; k < count; k++) draw_title(read_menu(k), false);
}

void draw_menu_title(int k, bool inverted) { draw_title(read_menu(k), inverted); }

namespace {
// The bar's blocks freed; the drawing window gets its origin and clip
// rectangle again.
void remove_menu_bar() {
  free_menu_bar();
  if (!screen.textMode) clip_to_window(windows.drawing);
}
}  // namespace

// 686: a string array; one of no menus removes the bar.
void op_SetMenuBar() {
  FarPtr d = array_ref_descriptor(slot());
  uint8_t type = array_ref_type(slot());
  // The descriptor and type are read before this, as it discards the slots they come from.
  drop_slots();
  set_menu_bar(d, type);
  // With no menus the chain is already empty, so this call only has the drawing window's clipping
  // left to restore.
  if (!menu_bar_exists()) remove_menu_bar();
}

// 940.
void op_RemoveMenuBar() { remove_menu_bar(); }

}  // namespace qel
