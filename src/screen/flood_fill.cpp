// The flood fill: a run of fillable pixels is painted, a probe sends the
// fill far along the run's middle column, then the rows above and below
// the run are swept for more.  The levels are kept in a work list; each
// counts against the machine stack as a processor-stack frame would, and
// a seed that would leave less than 128 bytes free is dropped.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "screen/fills.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

constexpr int kFrameBytes = 16;   // what one level takes of the machine stack
constexpr int kStackReserve = 128;
constexpr int32_t kReadAhead = 32;
// No mode has a million pixels; a clip rectangle that large comes from a
// screen size the program wrote into the BIOS data, and is not filled.
constexpr int64_t kMaxFillArea = 1 << 20;

// How many of the n bytes from p on, or back from p + n, equal v: eight at
// a time.
size_t same_from_start(const uint8_t* p, size_t n, uint8_t v) {
  const uint64_t all = v * 0x0101010101010101u;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w != all) return i + size_t(std::countr_zero(w ^ all) / 8);  // little-endian: byte i first
  }
  while (i < n && p[i] == v) i++;
  return i;
}
size_t same_from_end(const uint8_t* p, size_t n, uint8_t v) {
  const uint64_t all = v * 0x0101010101010101u;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + n - i - 8, 8);
    if (w != all) return i + size_t(std::countl_zero(w ^ all) / 8);
  }
  while (i < n && p[n - 1 - i] == v) i++;
  return i;
}

// What the fill knows of each pixel of the clip rectangle.  A pixel's
// colour is read once; a painted pixel is never fillable again, whatever
// the write mode made of it, so no pixel is painted twice.
enum Known : uint8_t { kUnread, kFillable, kStops };

class Flood {
 public:
  Flood(uint8_t border) : clip_(screen.clipRect), border_(border), fg_(screen.foreground()), bg_(screen.background()) {
    width_ = clip_.x2 - clip_.x1 + 1;
    known_.assign(size_t(width_) * size_t(clip_.y2 - clip_.y1 + 1), kUnread);
    colors_.resize(size_t(width_));
  }

  void run(int32_t x, int32_t y);

 private:
  struct Level {
    int32_t y, left, right;  // the run painted: columns left + 1 to right - 1
    enum Phase : uint8_t { kProbe, kTurn, kSweep } phase;
    int32_t row, next;  // the sweep: its row and the next column to look at
  };

  bool inside(int32_t x, int32_t y) const { return x >= clip_.x1 && x <= clip_.x2 && y >= clip_.y1 && y <= clip_.y2; }
  // What is known of pixel (x, y) of the clip rectangle.
  uint8_t* known(int32_t x, int32_t y) {
    return &known_[size_t(y - clip_.y1) * size_t(width_) + size_t(x - clip_.x1)];
  }
  uint8_t classify(int c) const { return c != border_ && c != fg_ && c != bg_ ? kFillable : kStops; }
  // Reads the colours of pixels x1..x2 of row y that are not known yet.
  void read(int32_t x1, int32_t x2, int32_t y) {
    uint8_t* row = known(x1, y);
    size_t n = size_t(x2 - x1 + 1);
    auto* first = static_cast<uint8_t*>(std::memchr(row, kUnread, n));
    if (!first) return;
    size_t from = size_t(first - row);
    screen.driver.GetPixelRow(x1 + int32_t(from), x2, y, colors_.data());
    for (size_t i = from; i < n; i++)
      if (row[i] == kUnread) row[i] = classify(colors_[i - from]);
  }
  bool fillable(int32_t x, int32_t y) {
    if (!inside(x, y)) return false;
    read(x, x, y);
    return *known(x, y) == kFillable;
  }
  // The first column from x in direction d (+1 or -1) that is not
  // fillable, or the one just outside the clip rectangle; row holds what
  // is known of row y from the clip's left edge on.
  int32_t run_end(uint8_t* row, int32_t x, int d, int32_t y) {
    const int32_t x1 = clip_.x1, x2 = clip_.x2;
    while (x >= x1 && x <= x2) {  // a few pixels at a time, in the direction of the run
      int32_t n = std::min(kReadAhead, d > 0 ? x2 - x + 1 : x - x1 + 1);
      int32_t from = d > 0 ? x : x - n + 1;
      read(from, from + n - 1, y);
      int32_t run = int32_t(d > 0 ? same_from_start(row + (from - x1), size_t(n), kFillable)
                                  : same_from_end(row + (from - x1), size_t(n), kFillable));
      x += d * run;
      if (run < n) break;
    }
    return x;
  }
  bool room_for_level() const {
    return int32_t(M.sp) - int32_t(levels_.size() + 1) * kFrameBytes - int32_t(M.csp) >= kStackReserve;
  }
  void enter(int32_t x, int32_t y);
  void step(Level& level);

  Rect clip_;
  uint8_t border_, fg_, bg_;
  int width_;
  std::vector<uint8_t> known_;
  std::vector<uint8_t> colors_;  // a row read from the driver
  std::vector<Level> levels_;
  bool stopped_ = false;
};

// A new level at (x, y): paints its run, or does nothing.
void Flood::enter(int32_t x, int32_t y) {
  if (!room_for_level()) return;
  if (pending_events & EV_BREAK) {
    stopped_ = true;
    return;
  }
  if (!fillable(x, y)) return;
  uint8_t* row = known(clip_.x1, y);
  int32_t left = run_end(row, x - 1, -1, y), right = run_end(row, x + 1, 1, y);
  screen.driver.DrawSpan(left + 1, right - 1, y, screen.fillPattern[y & 7]);
  std::memset(known(left + 1, y), kStops, size_t(right - left - 1));
  levels_.push_back(Level{y, left, right, Level::kProbe, 0, 0});
}

// One move of the top level; a level it enters goes on top.
void Flood::step(Level& level) {
  switch (level.phase) {
    case Level::kProbe: {
      level.phase = Level::kTurn;
      int32_t xm = (level.left + level.right) / 2, d = screen.probeDirection;
      int32_t t = level.y + d;
      while (fillable(xm, t)) t += d;
      int32_t mid = (level.y + t) >> 1;
      if (fillable(xm, mid)) enter(xm, mid);  // may move `level`
      return;
    }
    case Level::kTurn:
      screen.probeDirection = int16_t(-screen.probeDirection);
      level.phase = Level::kSweep;
      level.row = level.y - 1;
      level.next = level.left + 1;
      return;
    case Level::kSweep:
      if (level.row >= clip_.y1 && level.row <= clip_.y2 && level.next < level.right) {
        read(level.next, level.right - 1, level.row);
        const uint8_t* from = known(level.next, level.row);
        while (const void* hit = std::memchr(from, kFillable, size_t(level.right - level.next))) {
          int32_t xx = level.next + int32_t(static_cast<const uint8_t*>(hit) - from);
          level.next = xx + 1;
          size_t depth = levels_.size();
          enter(xx, level.row);  // may move `level`
          if (levels_.size() > depth || stopped_) return;
          from = known(level.next, level.row);
          if (level.next >= level.right) break;
        }
      }
      if (level.row == level.y - 1) {
        level.row = level.y + 1;
        level.next = level.left + 1;
      } else {
        levels_.pop_back();
      }
      return;
  }
}

void Flood::run(int32_t x, int32_t y) {
  enter(x, y);
  while (!levels_.empty() && !stopped_) step(levels_.back());
}

}  // namespace

void FloodFill(int32_t x, int32_t y, int border) {
  uint8_t mask = uint8_t(screen.colorCount - 1);
  uint8_t b = uint8_t(border & mask);
  uint8_t fg = uint8_t(screen.foreground() & mask), bg = uint8_t(screen.background() & mask);
  if (screen.colorCount == 2) fg = bg = b;
  screen.colors = uint16_t(bg << 8 | fg);
  const Rect& c = screen.clipRect;
  if (screen.textMode || int64_t(c.x2 - c.x1 + 1) * (c.y2 - c.y1 + 1) > kMaxFillArea) return;
  Flood(b).run(x, y);
}

}  // namespace qel
