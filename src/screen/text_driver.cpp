// The driver of the text modes on EGA/VGA (and of the start-up text mode):
// there are no pixels, so every operation but InitMode does nothing.
#include <algorithm>

#include "pc/bios_data.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "screen/cursor.h"
#include "screen/drivers.h"
#include "screen/mouse.h"

namespace qel {

namespace {

// Measures the text screen from the BIOS.  The text segment follows the
// mode, since an EGA/VGA shows mode 7 at B000h and the others at B800h.
void text_init() {
  set_text_geometry(peek16(kBiosDataSeg, kBdaColumns),
                    screen.adapter == kAdapterEgaVga ? uint16_t(peek8(kBiosDataSeg, kBdaRowsMinus1) + 1) : 25);
  if (screen.adapter == kAdapterEgaVga) screen.textSegment = screen.mode == 7 ? kMonoTextSeg : kColorTextSeg;
  screen.textMode = 0xFFFF;
  InitMouse();
  HomeCursor();
}

void no_op() {}
void no_pixel(int, int) {}
int no_colour(int, int) { return 0; }
void no_line(int, int, int, int) {}
void no_span(int, int, int, uint8_t) {}
void no_glyphs(const GlyphRun&) {}
void no_put_image(FarPtr, uint16_t, int, int, int) {}
void no_get_image(int, int, int, int, FarPtr) {}
uint32_t no_size(int, int, int, int) { return 0; }
void no_row(int x1, int x2, int, uint8_t* colors) { std::fill(colors, colors + (x2 - x1 + 1), uint8_t(0)); }

}  // namespace

const DriverOps kTextDriver = {
    .InitMode = text_init,
    .PutPixel = no_pixel,
    .GetPixel = no_colour,
    .DrawLine = no_line,
    .DrawSpan = no_span,
    .DrawGlyphs = no_glyphs,
    .ScrollUp = no_line,
    .GlyphAddress = no_pixel,
    .PutImage = no_put_image,
    .GetImage = no_get_image,
    .ImageSize = no_size,
    .SaveUnder = no_line,
    .RestoreUnder = no_op,
    .BeginDraw = no_op,
    .EndDraw = no_op,
    .GetPixelRow = no_row,
};

}  // namespace qel
