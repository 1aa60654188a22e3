// Opcodes that put a string on the screen without the output channel:
// DrawText (graphics modes) and WriteMono (the monochrome display).
#include <vector>

#include "machine/machine.h"
#include "screen/glyph_renderer.h"
#include "screen/output.h"
#include "screen/screen_state.h"
#include "values/string_heap.h"

namespace qel {

// The first character's cell at x, the glyphs' bottom row at y, both plus
// the drawing origin; the text cursor and the print column stay.
void op_DrawText() {
  FarPtr s = pop_far();
  int y = pop_int(), x = pop_int();
  if (!screen.textMode) {
    StringBytes text(s);
    std::vector<uint8_t> chars(text.data(), text.data() + text.size());
    DrawGlyphRun(x + screen.originX, y + screen.originY, chars.data(), chars.size());
  }
  ReleaseTemp(s);
}

void op_WriteMono() {
  FarPtr s = pop_far();
  int column = pop_int(), row = pop_int();
  {
    StringBytes text(s);
    write_mono_at(row, column, text.data(), text.size());
  }
  ReleaseTemp(s);
}

}  // namespace qel
