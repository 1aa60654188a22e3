// The glyphs of the stand-in PC's ROM fonts, code page 437, one byte per
// glyph row with the leftmost pixel in bit 7.  Built from the console fonts
// of the host at build time (tools/make_rom_fonts.py).
#pragma once

#include <cstdint>

namespace qel {

extern const uint8_t kRomFont8x8[256 * 8];
extern const uint8_t kRomFont8x14[256 * 14];
extern const uint8_t kRomFont8x16[256 * 16];

}  // namespace qel
