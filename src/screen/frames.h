// Framed boxes: style 0 spaces, 1 single lines, 2 and above double lines;
// 1-based inclusive corners in either order.  The output channel becomes
// the screen and the text window the whole screen, and both stay so.
#pragma once

namespace qel {

void DrawFrameBox(int style, int x1, int y1, int x2, int y2, bool filled);

}  // namespace qel
