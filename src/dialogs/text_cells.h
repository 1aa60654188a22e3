// The dialogs' text-mode drawing: characters, frames and reverse video
// written straight into the text screen's cells.  Positions are 0-based
// cells of the whole screen; cells off the screen are skipped.
#pragma once

#include <cstdint>
#include <string_view>

namespace qel {

void put_cells(int column, int row, std::string_view text, uint8_t attribute);
// A frame of box characters (style 0 blanks, 1 single, 2 double) from
// (x1, y1) to (x2, y2) inclusive; `clear` blanks its inside.
void text_frame(int style, int x1, int y1, int x2, int y2, uint8_t attribute, bool clear);
// Foreground and background swapped in each cell; intensity and blink kept.
void reverse_cells(int x1, int y1, int x2, int y2);
// The attribute's intensity bit toggled in one cell.
void toggle_intensity(int column, int row);

}  // namespace qel
