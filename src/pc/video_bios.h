// The video BIOS of the stand-in PC: interrupt 10h and the fonts in ROM.
//
// Services: 00h set mode, 01h-03h cursor, 06h/07h scroll, 08h-0Ah
// characters, 0Bh CGA palette, 0Eh teletype, 0Fh get mode, 10h palette and
// DAC registers, 11h/30h font information, 12h/BL=10h EGA configuration,
// 1Ah display combination (VGA).  A mode the adapter cannot show is
// refused: the BIOS data area keeps the old mode.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace qel {

// Where the fonts lie.  Every PC has the 8 x 8 glyphs of codes 0-127 at
// F000:FA6E and, through interrupt vector 1Fh, codes 128-255; the EGA and
// VGA BIOS add a whole 8 x 8 set and the 8 x 14 set, the VGA the 8 x 16 set.
constexpr FarPtr kRomFont8x8Low = far_ptr(0xF000, 0xFA6E);
constexpr FarPtr kRomFont8x8High = far_ptr(0xF000, 0xF66E);
constexpr FarPtr kVideoBiosFont8x14 = far_ptr(0xC000, 0x1000);
constexpr FarPtr kVideoBiosFont8x16 = far_ptr(0xC000, 0x2000);
constexpr FarPtr kVideoBiosFont8x8 = far_ptr(0xC000, 0x3000);

// Installs interrupt 10h, puts the fonts into ROM, points vectors 1Fh and
// 43h at them and sets the power-on mode (3, or 7 on a monochrome adapter).
void video_bios_init();

}  // namespace qel
