#include "pc/video_palettes.h"

namespace qel {

Rgb6 ega_color(uint8_t v) {
  auto level = [](int high, int low) { return uint8_t(high * 42 + low * 21); };
  return {level(v >> 2 & 1, v >> 5 & 1), level(v >> 1 & 1, v >> 4 & 1), level(v & 1, v >> 3 & 1)};
}

Rgb6 cga_color(uint8_t c) {
  int i = c >> 3 & 1;
  Rgb6 rgb{uint8_t((c >> 2 & 1) * 42 + i * 21), uint8_t((c >> 1 & 1) * 42 + i * 21), uint8_t((c & 1) * 42 + i * 21)};
  if ((c & 0xF) == 6) rgb.g = 21;
  return rgb;
}

Rgb6 vga_default_256(int i) {
  static const uint8_t kEga16[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  static const uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  // Per circle: the five levels a channel steps through, low to high.
  static const uint8_t kLevels[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                        {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                        {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  i &= 0xFF;
  if (i < 16) return ega_color(kEga16[i]);
  if (i < 32) return {kGrey[i - 16], kGrey[i - 16], kGrey[i - 16]};
  if (i >= 248) return {0, 0, 0};
  const uint8_t* L = kLevels[(i - 32) / 24];
  int step = (i - 32) % 24;
  // The hue circle from blue through magenta, red, yellow, green, cyan back
  // to blue: each channel rises over four steps, stays, falls, stays low.
  auto channel = [L](int s) {
    s = (s + 24) % 24;
    if (s < 4) return L[s];        // rising
    if (s < 12) return L[4];       // high
    if (s < 16) return L[16 - s];  // falling
    return L[0];                   // low
  };
  return {channel(step), channel(step - 8), channel(step + 8)};
}

}  // namespace qel
