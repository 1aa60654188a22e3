// What the dialogs draw with in graphics modes: raised frames in the
// colours of the dialog colour table, filled boxes and lines of text.
// Callers hold a NeutralDrawingState and a DrawScope.
#pragma once

#include <cstdint>
#include <string_view>

namespace qel {

// The rectangle's outline, top and left edges in the light colour of the
// raised-frame entry, bottom and right edges in its dark colour.
void DrawRaisedFrame(int x1, int y1, int x2, int y2);
// The same outline all in one colour (to take a raised frame away again).
void DrawPlainFrame(int x1, int y1, int x2, int y2, uint8_t color);
// Pixels x1..x2, y1..y2 in one colour.
void FillBox(int x1, int y1, int x2, int y2, uint8_t color);
// Text with the glyphs' bottom row at y, in the colours given.
void DrawText(int x, int y, std::string_view text, uint8_t foreground, uint8_t background);

}  // namespace qel
