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

// The rectangle an image is taken from: corners ordered, origin added,
// clipped to the screen; false when nothing of it is on the screen.
struct Area {
  int x1, y1, x2, y2;
};
bool pop_area(Area* a) {
  int y2 = pop_int(), x2 = pop_int(), y1 = pop_int(), x1 = pop_int();
  x1 = with_origin(x1, screen.originX), x2 = with_origin(x2, screen.originX);
  y1 = with_origin(y1, screen.originY), y2 = with_origin(y2, screen.originY);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Rect& s = screen.screenRect;
  *a = Area{std::max(x1, int(s.x1)), std::max(y1, int(s.y1)), std::min(x2, int(s.x2)), std::min(y2, int(s.y2))};
  return !screen.textMode && a->x1 <= a->x2 && a->y1 <= a->y2;
}

// Header and data bytes of the image of an area on the screen.
uint32_t image_length(const Area& a) {
  return kImageHeaderSize + screen.driver.ImageSize(a.x1, a.y1, a.x2 + 1, a.y2 + 1);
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
  Area a;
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
  int m = pop_int();
  draw_image((m - 1) & 3);
}

void op_ImageBytes() {
  Area a;
  push_int(pop_area(&a) ? int32_t(image_length(a)) : 0);
}

}  // namespace qel
