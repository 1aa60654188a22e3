// The bit-image opcodes: GrabImage, DrawImage, DrawImageMode and
// ImageBytes.  Coordinates are the low 16 bits of their operands and get
// the drawing origin; a grab is clipped to the screen, a drawing to the
// clip rectangle.  Text modes have no images: a
// grab gives the empty string, a drawing draws nothing.
#include <algorithm>

#include "machine/errors.h"
#include "machine/machine.h"
#include "screen/bit_images.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"
#include "values/string_heap.h"

namespace qel {

namespace {

int with_origin(int32_t v, int16_t origin) { return int16_t(v) + origin; }

bool pop_area(ImageArea* a) {
  int32_t y2 = pop_int(), x2 = pop_int(), y1 = pop_int(), x1 = pop_int();
  return image_area(x1, y1, x2, y2, a);
}

void draw_image(int combination) {
  FarPtr s = pop_far();
  int y = with_origin(pop_int(), screen.originY), x = with_origin(pop_int(), screen.originX);
  HidePointer();
  screen.driver.PutImage(string_chars(s), string_length(s), x, y, combination);
  ReleaseTemp(s);
}

}  // namespace

void op_GrabImage() {
  FarPtr v = pop_far();
  ImageArea a;
  bool on_screen = pop_area(&a);
  if (!on_screen) return release_string(v);
  uint32_t length = image_length(a);
  if (length > kMaxStringLength) raise(kErrStringTooLong);
  HidePointer();
  ResizeOwnedString(v, uint16_t(length));
  screen.driver.GetImage(a.x1, a.y1, a.x2, a.y2, string_chars(v));
}

void op_DrawImage() { draw_image(kImageReplace); }

// m = 1 to 4 as in SetWriteMode: replace, OR, XOR, AND; 0 is AND.
void op_DrawImageMode() {
  uint32_t m = uint32_t(pop_int());
  draw_image(int((m - 1) & 3));
}

void op_ImageBytes() {
  ImageArea a;
  push_int(pop_area(&a) ? int32_t(image_length(a)) : 0);
}

}  // namespace qel
