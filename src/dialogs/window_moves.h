// Moving a window's contents with it: the pixels of its old work area are
// copied to the new one in strips of bit images.
#pragma once

#include "dialogs/boxes.h"

namespace qel {

// Copies the pixels of `from` to `to` (same size); the parts of `to` that
// had no pixels on the screen to copy are queued for redraw.
void copy_work_pixels(const Box& from, const Box& to);

}  // namespace qel
