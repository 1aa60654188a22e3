// Framed boxes: style 0 spaces, 1 single lines, 2 and above double lines;
// 1-based inclusive corners in either order.  The output channel becomes
// the screen and the text window the whole screen, and both stay so.
#pragma once

#include <cstdint>

namespace qel {

void DrawFrameBox(int style, int x1, int y1, int x2, int y2, bool filled);

// The six characters of a frame style, in this order.
enum { kFrameTopLeft, kFrameTopRight, kFrameBottomLeft, kFrameBottomRight, kFrameVertical, kFrameHorizontal };
const uint8_t* frame_characters(int style);

}  // namespace qel
