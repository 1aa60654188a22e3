// The alert box's icons: 32 pixels wide, four 8-pixel glyphs side by side,
// in three sets to go with the fonts: 32 rows high (8 x 16 font), 28 rows
// (8 x 14) and 16 rows (8 x 8).
#pragma once

#include <cstdint>

namespace qel {

// The rows of the set that goes with a font of this height.
int AlertIconRows(int font_height);

// The four glyphs of icon 1 (exclamation), 2 (question) or 3 (stop) in the
// set of `rows` rows: glyph i's rows from byte i * rows on.
const uint8_t* AlertIconGlyphs(int icon, int rows);

}  // namespace qel
