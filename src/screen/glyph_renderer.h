// The glyph renderer: text in graphics modes, drawn by the driver of the
// current mode with the current font, colours and text style.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

// Draws `count` characters, the first cell's left edge at pixel x, the
// glyphs' bottom row at pixel y.  Every pixel of a cell is written (glyph
// bits in the foreground colour, the rest in the background colour),
// clipped to the clip rectangle pixel by pixel.
void DrawGlyphRun(int x, int y, const uint8_t* chars, size_t count);

// The same for `count` glyphs of the run time's own (each `height` rows,
// one after another, top row first), unstyled.
void DrawGlyphImages(int x, int y, const uint8_t* glyphs, int height, size_t count);

}  // namespace qel
