// Outlines the user drags or stretches with the mouse: a dotted rectangle
// drawn in XOR mode that follows the pointer while the left button is
// held, erased when it is let go.  The program's drawing state comes back
// afterwards.
#pragma once

#include "dialogs/boxes.h"
#include "dialogs/dialog_input.h"

namespace qel {

// The outline moves with the pointer from `start` (where the button went
// down) and stays inside `bounds` (left and top limits win for an outline
// larger than its bounds).  Returns where it was let go.
Box drag_outline(Box box, const Box& bounds, const PointerSample& start);
// The outline keeps its top-left corner and puts its right and bottom
// edges at the pointer, at least min_w and min_h pixels right of and below
// the corner (so the box is min_w + 1 wide at least).
Box stretch_outline(Box box, int min_w, int min_h);

}  // namespace qel
