/*
 * Draws frames, filled boxes and text by putting the colours into screen.colors and then calling
 * the driver, FillRect or DrawGlyphRun. The colours word is left as the last call set it.
 */
#include "dialogs/dialog_drawing.h"

#include "screen/fills.h"
#include "screen/glyph_renderer.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

void line(int x1, int y1, int x2, int y2, uint8_t color) {
  // Replaces the foreground byte and keeps the background in the high byte.
  screen.colors = uint16_t((screen.colors & 0xFF00) | color);
  screen.driver.DrawLine(x1, y1, x2, y2);
}

}  // namespace

void DrawRaisedFrame(int x1, int y1, int x2, int y2) {
  uint16_t colors = screen.dialogColors[kDialogRaisedFrame];
  uint8_t light = uint8_t(colors), dark = uint8_t(colors >> 8);
  line(x1, y1, x2, y1, light);
  line(x1, y1, x1, y2, light);
  // The dark edges come after the light ones, so a pixel both cover ends up dark.
  line(x1, y2, x2, y2, dark);
  line(x2, y1, x2, y2, dark);
}

void DrawPlainFrame(int x1, int y1, int x2, int y2, uint8_t color) {
  line(x1, y1, x2, y1, color);
  line(x1, y1, x1, y2, color);
  line(x1, y2, x2, y2, color);
  line(x2, y1, x2, y2, color);
}

void FillBox(int x1, int y1, int x2, int y2, uint8_t color) {
  screen.colors = uint16_t((screen.colors & 0xFF00) | color);
  // FillRect gets the edges one past the box: columns 0 to 9 are passed as 0 and 10.
  FillRect(x1, y1, x2 + 1, y2 + 1);
}

void DrawText(int x, int y, std::string_view text, uint8_t foreground, uint8_t background) {
  screen.colors = uint16_t(background << 8 | foreground);
  DrawGlyphRun(x, y, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace qel
