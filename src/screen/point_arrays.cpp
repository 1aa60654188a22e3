/*
 * Turns a program's two numeric arrays into screen points, checking each array before its elements
 * are read, then shifting every point by the caller's offset and the drawing origin.
 */
#include "screen/point_arrays.h"

#include "machine/errors.h"
#include "numbers/real.h"
#include "screen/screen_state.h"
#include "values/arrays.h"

namespace qel {

namespace {

// The low 16 bits of the first n elements.
std::vector<int16_t> read_coordinates(ArrayOperand a, int32_t n) {
  FarPtr d = a.descriptor;
  if (far_seg(d) == 0 || array_dimensions(d) != 1) raise(kErrNotOneDimension);
  // The caller has already refused a negative n, which this cast would turn into a huge count.
  if (array_count_1d(d) < uint32_t(n)) raise(kErrArrayTooSmall);
  if (a.type == kFlagArray || a.type >= kStringArray) raise(kErrArrayType);
  ArrayType t = ArrayType(a.type);
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) {
    FarPtr e = element_address(d, t, uint32_t(i));
    switch (t) {
      case kRealArray: v[size_t(i)] = int16_t(real_to_int(peek64(e))); break;
      case kIntArray: v[size_t(i)] = int16_t(peek32(e)); break;
      // A word of 65535 becomes -1.
      case kWordArray: v[size_t(i)] = int16_t(peek16(e)); break;
      default: v[size_t(i)] = int16_t(peek8(e)); break;
    }
  }
  return v;
}

}  // namespace

std::vector<Point> ReadPointArrays(int32_t n, ArrayOperand xs, ArrayOperand ys, int32_t dx, int32_t dy) {
  if (n < 0 || n > kMaxArrayPoints) raise(kErrPolygonTooComplex);
  // With no points the arrays are not looked at, so even a bad descriptor raises no error.
  if (n == 0) return {};
  std::vector<int16_t> x = read_coordinates(xs, n), y = read_coordinates(ys, n);
  std::vector<Point> points(static_cast<size_t>(n));
  // Unsigned sums wrap instead of overflowing, and the low 16 bits are kept: 32767 with dx 1 and
  // origin 0 gives -32768.
  for (size_t i = 0; i < points.size(); i++)
    points[i] = Point{int16_t(uint32_t(x[i]) + uint32_t(dx) + uint32_t(screen.originX)),
                      int16_t(uint32_t(y[i]) + uint32_t(dy) + uint32_t(screen.originY))};
  return points;
}

}  // namespace qel
