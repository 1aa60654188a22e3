// Rectangles as the window manager keeps them (left, top, width, height)
// and lists of the visible pieces of one.
#pragma once

#include <cstdint>

#include "screen/screen_state.h"

namespace qel {

struct Box {
  int16_t x = 0, y = 0, w = 0, h = 0;

  int right() const { return x + w; }    // one past the last column
  int bottom() const { return y + h; }   // one past the last row
  bool empty() const { return w <= 0 || h <= 0; }
  bool contains(int px, int py) const { return x <= px && px < right() && y <= py && py < bottom(); }
  bool operator==(const Box&) const = default;
};

// A program's coordinate as a 16-bit one, limited rather than wrapped.
inline int16_t clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

Box box_of_corners(int left, int top, int right, int bottom);  // right and bottom one past the edge
Box intersection(const Box& a, const Box& b);  // empty when they do not meet
inline bool overlap(const Box& a, const Box& b) { return !intersection(a, b).empty(); }
// The clip rectangle's inclusive corners of a box.
inline Rect corners(const Box& b) {
  return Rect{b.x, b.y, int16_t(b.right() - 1), int16_t(b.bottom() - 1)};
}

// The pieces of a box that others leave uncovered.  Each subtraction
// splits a piece into at most four (above, below, left and right of the
// covering box), so four windows above a box leave at most 4^4 pieces:
// the list never overflows.
class BoxList {
 public:
  static constexpr int kCapacity = 256;

  explicit BoxList(const Box& whole);
  BoxList() = default;
  // Takes `cover` out of every piece.
  void subtract(const Box& cover);
  // Keeps only what lies inside `limit`.
  void limit_to(const Box& limit);

  int size() const { return count_; }
  const Box& operator[](int i) const { return pieces_[i]; }
  const Box* begin() const { return pieces_; }
  const Box* end() const { return pieces_ + count_; }

 private:
  void add(const Box& b);
  Box pieces_[kCapacity];
  int count_ = 0;
};

}  // namespace qel
