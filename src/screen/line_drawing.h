// What the DrawLine of every driver shares: the range check and the
// clipper, then a Bresenham walk that hands each pixel to the driver's
// pixel sink with the colour the line style gives it.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "screen/screen_state.h"

namespace qel {

// A line after clipping: both ends inside the clip rectangle.
struct ClippedLine {
  int x1, y1, x2, y2;
  bool omit_last;  // leave out the end pixel
};

// False when the line is not drawn: a coordinate outside -7936..8191, or
// nothing of it inside the clip rectangle.  Otherwise the ends clipped to
// the clip rectangle in fixed point with 3 fractional bits, so a clipped
// line keeps its slope; an end moved by the clipper keeps its pixel.
bool ClipLine(int x1, int y1, int x2, int y2, ClippedLine& line);

// The walk.  A sink keeps the current pixel and offers
//   start(x, y), step_x(+1 or -1), step_y(+1 or -1), plot(bool foreground).
// With a solid style every pixel is a foreground pixel; otherwise the
// style register, rotated left for each pixel plotted, gives the bit.
template <bool Solid, class Sink>
inline void walk_line(const ClippedLine& l, Sink& sink) {
  int dx = l.x2 - l.x1, dy = l.y2 - l.y1;
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  int ax = std::abs(dx), ay = std::abs(dy);
  uint16_t style = screen.lineStyle;
  auto plot = [&] {
    if constexpr (Solid) {
      sink.plot(true);
    } else {
      bool fg = style & 0x8000;
      style = uint16_t(style << 1 | style >> 15);
      sink.plot(fg);
    }
  };
  // Every step moves the major coordinate; the minor one moves when its
  // error term turns positive.
  auto walk = [&](int major, int minor, auto step_major, auto step_minor) {
    int e = -(major / 2);
    for (int i = 0; i < major; i++) {
      plot();
      e += minor;
      if (e > 0) e -= major, step_minor();
      step_major();
    }
  };
  sink.start(l.x1, l.y1);
  if (ax >= ay) walk(ax, ay, [&] { sink.step_x(sx); }, [&] { sink.step_y(sy); });
  else walk(ay, ax, [&] { sink.step_y(sy); }, [&] { sink.step_x(sx); });
  if (!l.omit_last) plot();
}

// Clips and walks a line with the sink, choosing the solid walk for the
// solid style once per line.
template <class Sink>
inline void draw_clipped_line(int x1, int y1, int x2, int y2, Sink& sink) {
  ClippedLine l;
  if (!ClipLine(x1, y1, x2, y2, l)) return;
  if (screen.lineStyle == 0xFFFF) walk_line<true>(l, sink);
  else walk_line<false>(l, sink);
  sink.finish();
}

// A sink for drivers whose pixels are bits of bytes (planar, Hercules,
// CGA): pixels that fall into one byte are gathered into a foreground and
// a background mask and written together, so a flat line costs one write
// per byte.  Layout gives row(y) (offset of a pixel row), kBits (bits a
// pixel) and write(offset, foreground mask, background mask).
template <class Layout>
struct ByteSink {
  Layout& out;
  int x = 0, y = 0;
  uint16_t row = 0;
  int32_t pending = -1;  // the byte the masks belong to
  uint8_t fg = 0, bg = 0;

  void start(int x0, int y0) { x = x0, y = y0, row = out.row(y0); }
  void step_x(int s) { x += s; }
  void step_y(int s) { y += s, row = out.row(y); }
  void plot(bool foreground) {
    uint32_t bit = uint32_t(x) * Layout::kBits;
    int32_t off = uint16_t(row + (bit >> 3));
    if (off != pending) {
      finish();
      pending = off;
    }
    uint8_t m = uint8_t(((1u << Layout::kBits) - 1) << (8 - Layout::kBits - (bit & 7)));
    (foreground ? fg : bg) |= m;
  }
  void finish() {
    if (pending >= 0 && (fg | bg)) out.write(uint16_t(pending), fg, bg);
    fg = bg = 0;
  }
};

}  // namespace qel
