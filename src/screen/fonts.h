// Fonts for text in graphics modes: the built-in 8 x 8, 8 x 14 and 8 x 16
// glyph sets collected at start-up, and a user font loaded from a file.
#pragma once

#include "pc/memory.h"

namespace qel {

// Chooses fontPointer and fontHeight: the user font if one is loaded;
// otherwise 8 x 8 below EGA; otherwise by the requested height, or by the
// screen height when none is requested.  A missing BIOS font gives the
// next smaller one.
void SelectFont();

// A user font at a far address the program gives (not a block of its own:
// it is never freed); a font LoadFont loaded before is freed.  Used while
// both its height and its address are set.
void set_user_font(FarPtr font);

}  // namespace qel
