// The menu bar: menus built from a string array, each kept in a DOS block
// of its own and linked in bar order, drawn across the top of the screen.
// PollEvent starts tracking when the bar is clicked or F1 is pressed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/memory.h"

namespace qel {

struct Menu {
  std::string title;               // as given (hotkey marks and escapes in it)
  int first_column = 0, last_column = 0;
  int32_t title_subscript = 0;     // of the title's element in the array
  std::vector<std::string> items;  // as given
};

bool menu_bar_exists();
int menu_count();
// Menu k (0-based, bar order), read from its block.
Menu read_menu(int k);

// Builds the bar from a one-dimensional string array in one block (8 for
// another number of dimensions, 35 for an array in chunks, 30 for another
// type); the old bar is freed first.  Memory lacking: nothing is kept,
// -8.  Draws it in a graphics mode.
void set_menu_bar(FarPtr descriptor, uint8_t type);
// Frees every block; the pixels stay for the program to repaint.
void free_menu_bar();
// The bar drawn, every title plain.
void draw_menu_bar();
// Title k drawn inverted (tracking) or plain.
void draw_menu_title(int k, bool inverted);

}  // namespace qel
