// Nanoseconds per pixel of the drawing paths in mode 13h (256 colours,
// plain memory) and mode 12h (16 colours through the emulated graphics
// controller): solid thin lines in every direction, wide lines, filled
// boxes, polygons and the flood fill.  Pixels of fills are counted as the
// driver's spans paint them; a thin line has max(|dx|, |dy|) + 1.
//   drawing_bench [WORD]     (build with: cmake --build . --target benchmarks)
// With WORD only the cases whose names ("13h FloodFill, ...") contain it run.
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "pc/pc_boot.h"
#include "screen/draw_scope.h"
#include "screen/figures.h"
#include "screen/fills.h"
#include "screen/screen_mode.h"
#include "screen/screen_state.h"

namespace {

using namespace qel;

uint64_t span_pixels = 0;
void (*real_span)(int, int, int, uint8_t) = nullptr;
void counting_span(int x1, int x2, int y, uint8_t pattern) {
  span_pixels += uint64_t(std::abs(x2 - x1) + 1);
  real_span(x1, x2, y, pattern);
}

// The thread's own processor time, so that other work on a busy machine
// counts less.
double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
template <typename F> double seconds(F f) {
  double start = cpu_seconds();
  f();
  return cpu_seconds() - start;
}

// Runs `draw` for about half a second of processor time; ns per pixel, the
// pixels of one round being `pixels` or, when 0, what the spans painted.
const char* only = nullptr;

template <typename F> double ns_per_pixel(uint64_t pixels, F draw) {
  uint64_t rounds = 0, total = 0;
  double elapsed = 0;
  while (elapsed < 0.5) {
    span_pixels = 0;
    elapsed += seconds([&] {
      DrawScope scope;
      draw();
    });
    rounds++;
    total += pixels ? pixels : span_pixels;
  }
  return elapsed * 1e9 / double(total);
}

// Times `draw` and prints the figure, unless a WORD leaves the case out.
const char* mode_name = "";
template <typename F> void report(const char* what, uint64_t pixels, F draw) {
  std::string name = std::string(mode_name) + " " + what;
  if (only && !std::strstr(name.c_str(), only)) return;
  std::printf("  %-38s %6.2f ns/pixel\n", what, ns_per_pixel(pixels, draw));
}

void bench_mode(int mode, const char* name) {
  SetMode(mode);
  mode_name = name;
  real_span = screen.driver.DrawSpan;
  screen.driver.DrawSpan = counting_span;
  const Rect& s = screen.screenRect;
  int w = s.x2 + 1, h = s.y2 + 1, cx = w / 2, cy = h / 2;
  std::printf("mode %s (%d x %d)\n", name, w, h);

  // A fan of lines from the centre to every 4th pixel of the border.
  std::vector<Point> ends;
  uint64_t line_pixels = 0;
  for (int x = 0; x < w; x += 4) ends.push_back({x, 0}), ends.push_back({x, h - 1});
  for (int y = 0; y < h; y += 4) ends.push_back({0, y}), ends.push_back({w - 1, y});
  for (Point e : ends) line_pixels += uint64_t(std::max(std::abs(e.x - cx), std::abs(e.y - cy)) + 1);
  screen.colors = 0x000F;
  report("solid thin lines", line_pixels, [&] {
           for (Point e : ends) screen.driver.DrawLine(cx, cy, e.x, e.y);
         });
  screen.lineStyle = 0xF0F0;
  report("styled thin lines (F0F0h)", line_pixels, [&] {
           for (Point e : ends) screen.driver.DrawLine(cx, cy, e.x, e.y);
         });
  screen.lineStyle = 0xFFFF;
  screen.lineWidth = 9;
  screen.lineJoin = kJoinRound;
  screen.lineCap = kCapRound;
  report("wide lines (9, round joins and caps)", 0, [&] {
           for (size_t i = 0; i < ends.size(); i += 8) {
             const Point line[3] = {{cx, cy}, ends[i], {cx + 20, cy}};
             DrawPolyline(line);
           }
         });
  screen.lineWidth = 1;
  report("FillRect, whole screen", 0, [&] { FillRect(0, 0, w, h); });
  SetFillPattern(4);
  report("FillRect, whole screen, pattern 4", 0, [&] { FillRect(0, 0, w, h); });
  SetFillPattern(kSolidPattern);
  PointList disc{{cx, cy}};
  ArcPoints(disc, cx, cy, h / 2 - 1, h / 2 - 1, 0, 359);
  disc.push_back({cx, cy});
  report("FillPolygon, disc of 360 edges", 0, [&] { FillPolygon(disc); });
  const Point triangle[4] = {{0, 0}, {w - 1, h / 3}, {w / 4, h - 1}, {0, 0}};
  report("FillPolygon, triangle", 0, [&] { FillPolygon(triangle); });
  // The whole screen inside a border, filled in two colours by turns.
  screen.colors = 0x0003;
  const Point frame[5] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
  {
    DrawScope scope;
    DrawPolyline(frame);
  }
  int turn = 0;
  report("FloodFill, whole screen", 0, [&] {
           screen.colors = uint16_t(0x0500 | (1 + turn++ % 2));  // background 5: the pattern is solid
           FloodFill(cx, cy, 3);
         });
  screen.driver.DrawSpan = real_span;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) only = argv[1];
  pc_boot({});
  screen_start_up();
  M.sp = 0x3FFE;  // the flood fill's depth is measured on the machine stack
  bench_mode(0x13, "13h");
  bench_mode(0x12, "12h");
}
