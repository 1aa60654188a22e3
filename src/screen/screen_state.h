// The screen state record: current mode, text window and cursor, and (as
// the drawing subsystems add them) the graphics state.
#pragma once

#include <cstdint>

namespace qel {

struct ScreenState {
  // Mode.
  uint8_t adapter = 3;        // 0 MDA, 1 Hercules, 2 CGA, 3 EGA/VGA
  uint8_t mode = 3;           // BIOS mode number; FFh Hercules graphics
  uint16_t textMode = 0xFFFF; // nonzero in a text mode

  // Text part.
  uint16_t textSegment = 0xB800;
  uint16_t columns = 80, rows = 25;
  uint16_t stride = 160;       // bytes per screen row
  uint16_t winLeft = 0, winTop = 0, winRight = 80, winBottom = 25;  // right/bottom one past the edge
  uint16_t winWidth = 80, winHeight = 25;
  uint16_t winSkip = 0;        // stride - 2 * winWidth
  uint16_t winOrigin = 0;      // byte offset of the window's top-left cell
  uint16_t curCol = 0, curRow = 0;
  uint16_t curOffset = 0;      // curRow * stride + 2 * curCol
  uint16_t scrollCount = 0;
  uint8_t attribute = 7;
  uint8_t controlLimit = 32;
  uint8_t noScroll = 0, noWrap = 0;
  uint8_t frameChars[6] = {};
  uint8_t frameClear = 0;
  uint16_t monoCol = 0, monoRow = 0;
  bool suppressed = false;     // at the right edge with noWrap set
};

extern ScreenState screen;

}  // namespace qel
