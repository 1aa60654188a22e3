// What the monitor shows: the card's scan-out turned into RGB pixels, from
// video memory through the attribute controller and DAC (EGA/VGA), the CGA's
// colour registers, or the monochrome cards' fixed levels.  Text modes are
// drawn with the ROM font of the character box height.  The blinking cursor
// and blinking characters are shown steady.
#pragma once

#include <cstdint>
#include <vector>

namespace qel {

struct FrameImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
};

FrameImage render_frame();

// The text screen of a text mode as rows of character codes (empty in a
// graphics mode): columns x rows bytes from the CRTC start address.
struct TextScreen {
  int columns = 0, rows = 0;
  std::vector<uint8_t> chars;
};
TextScreen read_text_screen();

}  // namespace qel
