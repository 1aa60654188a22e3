// The text cursor and the text window.  Positions given here are 0-based
// and relative to the text window (graphics modes: to the current window's
// text area).
#pragma once

#include <cstdint>

namespace qel {

void SetCursorRow(int row);
void SetCursorColumn(int column);
void HomeCursor();
int GetCursorColumn();
int GetCursorRow();
// Line editor: position within lines of the window's width, from base row.
void SetCursorLinear(int position, int base_row);

// Window = the whole screen; the cursor stays where it is.
void ResetTextWindow();
// The text window from 1-based inclusive corners in either order; fewer
// than two columns or rows give the whole width or height.  The cursor goes
// to the window's top-left cell.
void SetTextWindowCorners(int x1, int y1, int x2, int y2);
// A text mode's measures (the stride follows the columns).  A window that
// was the whole screen is the whole new screen, and one that no longer
// fits becomes it; any other window stays.
void set_text_geometry(uint16_t columns, uint16_t rows);

// curOffset from curRow and curCol.
void place_text_cursor();

}  // namespace qel
