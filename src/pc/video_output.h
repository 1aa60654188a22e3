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

// What a display back-end adds to the steady picture: the hardware cursor
// (in text modes) and the blinking phase of characters with the blink
// attribute (shown in their background colour while off).
struct ScanPhase {
  bool cursor_on = false;
  bool blink_off = false;
};
FrameImage render_frame(const ScanPhase& phase);

// The colour a text attribute's colour index 0-15 shows on a colour
// adapter, through its palette (0xRRGGBB).
uint32_t text_color_rgb(uint8_t index);

// The text screen of a text mode as rows of character codes (empty in a
// graphics mode): columns x rows bytes from the CRTC start address.
struct TextScreen {
  int columns = 0, rows = 0;
  std::vector<uint8_t> chars;
};
TextScreen read_text_screen();

}  // namespace qel
