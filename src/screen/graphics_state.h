// Clip rectangle and drawing origin, which every drawing routine relies on.
#pragma once

namespace qel {

// Orders the corners, limits them to the screen rectangle and stores the
// clip rectangle with its x8 copy.
void SetClip(int x1, int y1, int x2, int y2);
void ResetClip();
void SetOrigin(int x, int y);

}  // namespace qel
