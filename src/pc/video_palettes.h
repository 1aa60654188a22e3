// The colours the adapters produce: the EGA's 64 colours, the CGA's 16, and
// the VGA DAC's power-on 256-colour table.  Levels are 6-bit (0-63).
#pragma once

#include <cstdint>

namespace qel {

struct Rgb6 {
  uint8_t r, g, b;
};

// An EGA palette value, bits rgbRGB: bits 2-0 add 2/3 of red, green, blue,
// bits 5-3 add 1/3.
Rgb6 ega_color(uint8_t value);
// A CGA colour IRGB (bit 3 intensity); colour 6 is brown, as on the CGA monitor.
Rgb6 cga_color(uint8_t irgb);
// DAC register i after a 256-colour mode set: the 16 EGA colours, a grey
// ramp, nine 24-step hue circles of three intensities and saturations, black.
Rgb6 vga_default_256(int i);

}  // namespace qel
