/*
 * Cuts boxes into the pieces other boxes leave uncovered. The work is done with int corners, one
 * past the edge, and box_of_corners narrows the result to 16 bits; subtract and limit_to rebuild
 * the list through add, which drops empty boxes.
 */
#include "dialogs/boxes.h"

#include <algorithm>

namespace qel {

Box box_of_corners(int left, int top, int right, int bottom) {
  return Box{int16_t(left), int16_t(top), int16_t(right - left), int16_t(bottom - top)};
}

Box intersection(const Box& a, const Box& b) {
  int left = std::max<int>(a.x, b.x), top = std::max<int>(a.y, b.y);
  int right = std::min(a.right(), b.right()), bottom = std::min(a.bottom(), b.bottom());
  if (right <= left || bottom <= top) return Box{};
  return box_of_corners(left, top, right, bottom);
}

BoxList::BoxList(const Box& whole) { add(whole); }

void BoxList::add(const Box& b) {
  if (!b.empty() && count_ < kCapacity) pieces_[count_++] = b;
}

void BoxList::subtract(const Box& cover) {
  if (cover.empty()) return;
  Box old[kCapacity];
  int n = count_;
  std::copy(pieces_, pieces_ + n, old);
  count_ = 0;
  for (int i = 0; i < n; i++) {
    const Box& p = old[i];
    Box c = intersection(p, cover);
    if (c.empty()) {
      add(p);
      continue;
    }
    // The strips above and below take the piece's full width and the side strips just the rows of
    // c, so pieces stay disjoint. A 10x10 piece at 0,0 losing columns and rows 2 to 4 leaves 10x2,
    // 10x5, 2x3 and 5x3.
    add(box_of_corners(p.x, p.y, p.right(), c.y));                  // above
    add(box_of_corners(p.x, c.bottom(), p.right(), p.bottom()));    // below
    add(box_of_corners(p.x, c.y, c.x, c.bottom()));                 // left
    add(box_of_corners(c.right(), c.y, p.right(), c.bottom()));     // right
  }
}

void BoxList::limit_to(const Box& limit) {
  int n = count_;
  count_ = 0;
  // Works in place: count_ is at most i here, so add cannot overwrite a piece not yet read.
  for (int i = 0; i < n; i++) add(intersection(pieces_[i], limit));
}

}  // namespace qel
