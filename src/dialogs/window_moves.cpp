#include "dialogs/window_moves.h"

#include <algorithm>

#include "dialogs/event_buffer.h"
#include "dialogs/window_frames.h"
#include "machine/far_memory.h"
#include "screen/bit_images.h"
#include "screen/draw_scope.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

constexpr uint32_t kStripBytes = 4096;

// A DOS block for one strip's image, given back however the move ends.
struct StripBuffer {
  uint16_t seg = far_alloc(kImageHeaderSize + kStripBytes);
  ~StripBuffer() {
    if (seg) far_release(seg);
  }
};

}  // namespace

void copy_work_pixels(const Box& from, const Box& to) {
  int dx = to.x - from.x, dy = to.y - from.y;
  Box s = screen_box();
  // What can be copied: on the screen at both places.
  Box source = intersection(intersection(from, s), Box{int16_t(s.x - dx), int16_t(s.y - dy), s.w, s.h});
  Box target{int16_t(source.x + dx), int16_t(source.y + dy), source.w, source.h};
  StripBuffer buffer;
  if (source.empty() || !buffer.seg) return queue_redraw(intersection(to, s));
  int x1 = source.x, x2 = source.right() - 1;
  uint32_t row_bytes = std::max<uint32_t>(1, screen.driver.ImageSize(x1, 0, x2 + 1, 1));
  int rows = int(std::clamp<uint32_t>(kStripBytes / row_bytes, 1, uint32_t(source.h)));
  // Moving down, the strips go bottom up, so no row is written before it is read.
  bool down = dy > 0;
  DrawScope scope;
  for (int done = 0; done < source.h; done += rows) {
    int n = std::min(rows, source.h - done);
    int y1 = down ? source.bottom() - done - n : source.y + done;
    FarPtr image = far_ptr(buffer.seg, 0);
    uint32_t length = kImageHeaderSize + screen.driver.ImageSize(x1, y1, x2 + 1, y1 + n);
    screen.driver.GetImage(x1, y1, x2, y1 + n - 1, image);
    screen.driver.PutImage(image, uint16_t(length), x1 + dx, y1 + dy, kImageReplace);
  }
  BoxList uncopied(intersection(to, s));
  uncopied.subtract(target);
  for (const Box& piece : uncopied) queue_redraw(piece);
}

}  // namespace qel
