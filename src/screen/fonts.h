// Fonts for text in graphics modes: the built-in 8 x 8, 8 x 14 and 8 x 16
// glyph sets collected at start-up, and a user font loaded from a file.
#pragma once

namespace qel {

// Chooses fontPointer and fontHeight: the user font if one is loaded;
// otherwise 8 x 8 below EGA; otherwise by the requested height, or by the
// screen height when none is requested.  A missing BIOS font gives the
// next smaller one.
void SelectFont();

}  // namespace qel
