// Drawing through every driver: the line rules (end pixels, clipping,
// styles, write modes), the span fillers (rectangles, polygons with their
// edge rules and several contours, the flood fill), the figures built on
// them, and the degree trigonometry under them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "machine/errors.h"
#include "machine/machine.h"
#include "pc/pc_boot.h"
#include "screen/degree_trig.h"
#include "screen/draw_scope.h"
#include "screen/drivers.h"
#include "screen/figures.h"
#include "screen/fills.h"
#include "screen/graphics_state.h"
#include "screen/screen_mode.h"
#include "screen/screen_state.h"

namespace qel {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The colour count drives the expectations: top() takes the highest colour number from it, and the
// AND test uses it to tell pixel formats apart.
struct ModeCase {
  const char* adapter;
  int mode;
  int colors;
};

// QEL_ADAPTER is set before the boot and screen start-up, and unset afterwards so that a later
// test does not inherit this adapter.
void start_mode(const char* adapter, int mode) {
  setenv("QEL_ADAPTER", adapter, 1);
  pc_boot({});
  screen_start_up();
  SetMode(mode);
  unsetenv("QEL_ADAPTER");
  M.sp = 0x3FFE;  // the machine stack the flood fill measures its depth on
  M.csp = 0;
}

// The order matters: select_write_step runs after the field has its new value. Tests change the
// mode through here rather than by assigning the field alone.
void set_write_mode(uint16_t m) {
  screen.writeMode = m;
  select_write_step();
}

// Goes straight to the driver's line routine, so no width, join or cap is involved. The omit flag
// is shared screen state and is put back to false, otherwise the next figure would lose its end
// pixel too.
void line(int x1, int y1, int x2, int y2, bool omit = false) {
  DrawScope scope;
  screen.omitLastPixel = omit;
  screen.driver.DrawLine(x1, y1, x2, y2);
  screen.omitLastPixel = false;
}

// The pixels of the area that are not colour 0.
Pixels lit(int x1, int y1, int x2, int y2) {
  Pixels p;
  // One byte per pixel with both ends included: x1 = 3 and x2 = 39 need 37 bytes.
  std::vector<uint8_t> row(size_t(x2 - x1 + 1));
  for (int y = y1; y <= y2; y++) {
    screen.driver.GetPixelRow(x1, x2, y, row.data());
    for (int x = x1; x <= x2; x++)
      if (row[size_t(x - x1)]) p.insert({x, y});
  }
  return p;
}
Pixels lit_screen() { return lit(0, 0, screen.screenRect.x2, screen.screenRect.y2); }

class EveryDriver : public ::testing::TestWithParam<ModeCase> {
 protected:
  void SetUp() override { start_mode(GetParam().adapter, GetParam().mode); }
  // The highest colour number of the mode, for example 15 with 16 colours and 1 with two.
  static int top() { return GetParam().colors - 1; }
  static int pixel(int x, int y) { return screen.driver.GetPixel(x, y); }
};

TEST_P(EveryDriver, ALineOfOnePointPlotsOnePixelAndKeepsBothEnds) {
  screen.colors = uint16_t(top());
  line(7, 5, 7, 5);
  EXPECT_EQ(lit_screen(), (Pixels{{7, 5}}));
  line(7, 5, 7, 5);  // replace: the same pixel again
  // Both end pixels belong to the line, so columns 10 to 20 give 11 pixels, not 10.
  line(10, 9, 20, 9);
  EXPECT_EQ(lit(0, 9, 40, 9).size(), 11u);
  EXPECT_EQ(pixel(20, 9), top());
}

TEST_P(EveryDriver, BresenhamStepsTheMinorCoordinateWhenItsErrorTurnsPositive) {
  // With dx = 5 and dy = 2 the error starts at 2 x 2 - 5 = -1. Each column adds 4, and a step down
  // takes off 10: -1 stays on row 0, 3 steps to row 1, -3 stays, 1 steps to row 2, -5 stays.
  line(0, 0, 5, 2);
  EXPECT_EQ(lit(0, 0, 10, 10), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
  line(30, 0, 28, 6);  // steep, right to left
  EXPECT_EQ(lit(20, 0, 40, 10), (Pixels{{30, 0}, {30, 1}, {29, 2}, {29, 3}, {29, 4}, {28, 5}, {28, 6}}));
}

TEST_P(EveryDriver, XorLinesWithoutTheirEndPixelsJoinWithoutADoublePixel) {
  set_write_mode(kWriteXor);
  // Each line leaves out its end pixel, which is the start of the next one, so every corner is
  // inverted exactly once. Drawn with both ends, a corner would be inverted twice and vanish.
  line(10, 10, 30, 10, true);
  line(30, 10, 30, 20, true);
  line(30, 20, 10, 10, true);
  Pixels p = lit(0, 0, 40, 30);
  EXPECT_TRUE(p.count({10, 10}) && p.count({30, 10}) && p.count({30, 20}));
  line(10, 10, 30, 10);  // with its end pixel: (30, 10) goes back off
  EXPECT_FALSE(lit(0, 0, 40, 30).count({30, 10}));
  EXPECT_FALSE(lit(0, 0, 40, 30).count({20, 10}));
}

TEST_P(EveryDriver, ClippedLinesStopAtTheEdgeAndKeepTheirEndPixel) {
  // The clip rectangle includes its right and bottom edges: column 50 and row 40 may still be
  // painted.
  SetClip(10, 20, 50, 40);
  line(30, 30, 30, 8000, true);   // below: keeps (30, 40) although the end pixel was to be left out
  line(30, 30, -7936, 30, true);  // left, at the bottom of the accepted range
  // At the clip edge the line has advanced 20 of 8161 columns, far less than one row of its slope,
  // so it must leave at (50, 30).
  line(30, 30, 8191, 25);         // right, the slope kept: 8161 columns for 5 rows
  line(30, 30, 30, -200);         // above
  Pixels p = lit_screen();
  for (auto [x, y] : p) EXPECT_TRUE(x >= 10 && x <= 50 && y >= 20 && y <= 40) << x << "," << y;
  EXPECT_TRUE(p.count({30, 40}) && p.count({10, 30}) && p.count({50, 30}) && p.count({30, 20}));
  EXPECT_EQ(lit(51, 0, 60, 40).size(), 0u);
}

TEST_P(EveryDriver, LinesWithACoordinateOutsideTheRangeAreDropped) {
  // Coordinates from -7936 to 8191 are accepted. One value outside drops the whole line, even
  // where part of it would cross the screen; these cases miss the range by one at either end, then
  // by far.
  line(-7937, 5, 10, 5);
  line(10, 5, 10, 8192);
  line(-32768, -32768, 32767, 32767);
  EXPECT_TRUE(lit_screen().empty());
  line(-7936, 5, 10, 5);
  EXPECT_EQ(lit(0, 5, 20, 5).size(), 11u);
}

TEST_P(EveryDriver, StylesAreOpaqueAndStartAgainOnEveryLine) {
  screen.colors = uint16_t(1 << 8 | top());
  // The style is read from its top bit, four pixels on and four off, so columns with bit 2 set get
  // the background colour from the high byte. The second line begins at the top bit again, which
  // is why its column 4 is background. In two-colour modes both colours are 1, and the check shows
  // only that gaps are painted.
  screen.lineStyle = 0xF0F0;
  line(0, 3, 15, 3);
  line(0, 4, 5, 4);
  for (int x = 0; x <= 15; x++) EXPECT_EQ(pixel(x, 3), (x & 4) ? 1 : top()) << x;
  EXPECT_EQ(pixel(4, 4), 1);
  EXPECT_EQ(pixel(3, 4), top());
  screen.lineStyle = 0x0000;
  line(0, 6, 7, 6);
  for (int x = 0; x <= 7; x++) EXPECT_EQ(pixel(x, 6), 1);
}

TEST_P(EveryDriver, WriteModesApplyToLines) {
  screen.colors = uint16_t(top());
  line(0, 1, 9, 1);
  set_write_mode(kWriteAnd);
  screen.colors = 1;
  line(0, 1, 9, 1);
  // AND: p AND f where a pixel is a colour number, p AND NOT f where it is a bit pattern.
  int expected = GetParam().colors >= 16 ? (top() & 1) : top() & ~1;
  // With f = 1 this is 1 for 16 and 256 colours, 3 AND NOT 1 = 2 for four colours, and 0 for two.
  EXPECT_EQ(pixel(5, 1), expected);
}

TEST_P(EveryDriver, PixelRowsGiveWhatGetPixelGives) {
  screen.colors = uint16_t(1 << 8 | top());
  SetFillPattern(31);
  FillRect(0, 0, 40, 8);
  std::vector<uint8_t> row(37);
  // Column 3 lies inside a byte wherever several pixels share one, so the row reader has to cope
  // with a start that is not on a byte boundary.
  screen.driver.GetPixelRow(3, 39, 5, row.data());
  for (int x = 3; x <= 39; x++) EXPECT_EQ(row[size_t(x - 3)], pixel(x, 5)) << x;
}

INSTANTIATE_TEST_SUITE_P(Drawing, EveryDriver,
                         ::testing::Values(ModeCase{"vga", 0x12, 16}, ModeCase{"vga", 0x13, 256},
                                           ModeCase{"vga", 0x11, 2}, ModeCase{"cga", 4, 4}, ModeCase{"cga", 6, 2},
                                           ModeCase{"hercules", 0x7F, 2}),
                         [](const auto& info) {
                           // The mode appears in decimal, so 0x13 becomes vga_mode19. GoogleTest
                           // needs these names to be unique and made of letters, digits and
                           // underscores.
                           return std::string(info.param.adapter) + "_mode" + std::to_string(info.param.mode);
                         });

class Figures : public ::testing::Test {
 protected:
  void SetUp() override { start_mode("vga", 0x13); }
};

TEST_F(Figures, DegreeSinesComeFromTheTable) {
  EXPECT_EQ(SinDeg(30, 32767), 16383);
  // The exact product is about 1714.9, so this pins the table's own entry; a sine computed at run
  // time would fail here.
  EXPECT_EQ(SinDeg(3, 32767), 1716);
  EXPECT_EQ(SinDeg(90, 7), 7);
  EXPECT_EQ(SinDeg(-90, 7), -7);
  EXPECT_EQ(SinDeg(450, 7), 7);
  EXPECT_EQ(CosDeg(180, 10), -10);
  // Without the third argument the product is cut towards zero, so 0.707 becomes 0; with it the
  // result is rounded, giving 1.
  EXPECT_EQ(SinDeg(45, 1), 0);
  EXPECT_EQ(SinDeg(45, 1, true), 1);
  EXPECT_EQ(SinDeg(225, 1, true), -1);  // halves round away from zero either side
  EXPECT_EQ(CosDeg(60, 4, true), 2);  // 4 x 16383 / 32767 rounds down
}

TEST_F(Figures, AnglesCountCounterClockwiseWithYUpTheScreen) {
  const struct {
    int dx, dy, angle;
  } cases[] = {{10, 0, 0}, {0, -10, 90}, {-10, 0, 180}, {0, 10, 270}, {0, 0, 45}, {10, -10, 45},
               {-10, 10, 225}, {10, 1, 355}, {100, 1, 0}, {1, -10, 85}, {-3, -1, 162}};
  // The expected values fit an angle cut to whole degrees from the nearest axis: (10, 1) is 5.7
  // degrees below the x axis, giving 360 - 5 = 355, and (1, -10) is 5.7 from the vertical, giving
  // 90 - 5 = 85. Two equal points give 45.
  for (const auto& c : cases) EXPECT_EQ(AngleDeg(5, 5, 5 + c.dx, 5 + c.dy), c.angle) << c.dx << "," << c.dy;
}

TEST_F(Figures, ArcPointsGiveTheAnglesStartToStartPlusKPlusOne) {
  PointList p;
  // Even k = 0 yields two points, at 0 and 1 degrees. At 1 degree the height 50 x sin 1 = 0.87
  // rounds to 1, hence y = 99.
  EXPECT_TRUE(ArcPoints(p, 100, 100, 50, 50, 0, 0));
  EXPECT_EQ(p, (PointList{{150, 100}, {150, 99}}));
  p.clear();
  // Angles 0 to 91 make 92 points, and index 90 is the 90 degree point. Points above the screen
  // are kept as they are, not clipped.
  ArcPoints(p, 100, 100, 400, 200, 0, 90);
  EXPECT_EQ(p.size(), 92u);
  EXPECT_EQ(p[90], (Point{100, -100}));  // 90 degrees: the top
  p.clear();
  EXPECT_FALSE(ArcPoints(p, 10, 10, 0, 0, 0, 5));  // equal points are stored once
  EXPECT_EQ(p.size(), 1u);
}

TEST_F(Figures, EllipsesInXorModeInvertNoPixelTwice) {
  DrawScope scope;
  DrawEllipse(100, 100, 60, 30);
  Pixels plain = lit_screen();
  FillRect(0, 0, 320, 200);
  screen.colors = 0;
  // FillRect leaves out its right and bottom edges, so 320 and 200 clear the whole screen.
  FillRect(0, 0, 320, 200);
  screen.colors = 15;
  set_write_mode(kWriteXor);
  DrawEllipse(100, 100, 60, 30);
  // A pixel plotted twice would be inverted back to 0 and be absent here, so equal sets prove that
  // each was touched an odd number of times.
  EXPECT_EQ(lit_screen(), plain);
}

TEST_F(Figures, AThinBoxOfOnePointDrawsNothingAndRoundBoxCornersAreAQuarterOfTheSide) {
  DrawScope scope;
  DrawLineOmittingEnd(5, 5, 5, 5);
  EXPECT_TRUE(lit_screen().empty());
  // 9 / 4 gives r = 2, so the straight top edge runs from column 12 to 16 and the corner point
  // itself stays empty.
  DrawRoundBox(10, 10, 18, 18, false);  // 9 x 9: r = 2
  Pixels p = lit(0, 0, 30, 30);
  EXPECT_TRUE(p.count({12, 10}) && p.count({16, 10}) && p.count({10, 12}));
  EXPECT_FALSE(p.count({10, 10}));
}

TEST_F(Figures, ASquareCapMakesATwoPointWideLineLongerByHalfTheWidth) {
  screen.lineWidth = 9;  // h = 5
  DrawScope scope;
  const Point ends[2] = {{100, 50}, {200, 50}};
  DrawPolyline(ends);
  Pixels butt = lit(0, 40, 319, 40 + 20);
  screen.colors = 0;
  FillRect(0, 0, 320, 200);
  screen.colors = 15;
  screen.lineCap = kCapSquare;
  DrawPolyline(ends);
  Pixels square = lit(0, 40, 319, 40 + 20);
  // Measures the extent on the centre row only; the start values lie outside the 320 columns, so
  // any lit pixel replaces them.
  auto span_x = [](const Pixels& p) {
    int lo = 1000, hi = -1;
    for (auto [x, y] : p)
      if (y == 50) lo = std::min(lo, x), hi = std::max(hi, x);
    return std::make_pair(lo, hi);
  };
  EXPECT_EQ(span_x(butt), std::make_pair(100, 200));
  EXPECT_EQ(span_x(square), std::make_pair(95, 205));
}

TEST_F(Figures, FillRectIsHalfOpenAndClipped) {
  SetClip(0, 0, 19, 19);
  FillRect(25, 12, 15, 10);  // corners in either order
  // The corners are sorted to columns 15 to 24 and rows 10 to 11, and the clip cuts the columns to
  // 15 to 19.
  EXPECT_EQ(lit_screen().size(), 5u * 2u);
  EXPECT_TRUE(lit_screen().count({19, 11}));
}

TEST_F(Figures, APolygonPaintsBothCrossingColumnsButNotItsBottomRow) {
  const Point square[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  FillPolygon(square);
  EXPECT_EQ(lit_screen(), lit(0, 0, 10, 9));
  EXPECT_EQ(lit_screen().size(), 11u * 10u);
}

TEST_F(Figures, SeveralContoursFillByTheEvenOddRule) {
  const Point points[10] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
  // Each contour repeats its first point to close itself, and that repeat counts, so a square
  // takes 5 entries.
  const uint16_t counts[2] = {5, 5};
  FillPolygon(points, counts);
  Pixels row;
  // Row 10 crosses edges at columns 0, 5, 15 and 20. Painting between pairs, with both crossing
  // columns included, leaves 6 to 14 empty.
  for (auto [x, y] : lit_screen())
    if (y == 10) row.insert({x, y});
  Pixels expected;
  for (int x = 0; x <= 20; x++)
    if (x <= 5 || x >= 15) expected.insert({x, 10});
  EXPECT_EQ(row, expected);
  EXPECT_TRUE(lit_screen().count({10, 4}));
  EXPECT_FALSE(lit_screen().count({10, 10}));
}

TEST_F(Figures, PolygonsOfMoreThan1024EdgesRaise29EvenOffTheScreen) {
  std::vector<Point> p(1025);
  // The points zigzag between x = -5000 and -5001, so no two neighbours are equal and the whole
  // shape is off the screen. The limit must therefore apply before any clipping.
  for (size_t i = 0; i < p.size(); i++) p[i] = {int32_t(-5000 - int(i % 2)), int32_t(i)};
  EXPECT_NO_THROW(FillPolygon(p));  // 1024 edges
  p.push_back(p.front());
  try {
    FillPolygon(p);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, kErrPolygonTooComplex);
  }
}

TEST_F(Figures, FloodFillStopsAtTheBorderForegroundAndBackgroundNotAtDiagonalGaps) {
  DrawScope scope;
  screen.colors = 4;
  const Point outline[5] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}};
  DrawPolyline(outline);
  FillRect(20, 20, 25, 25);  // a hole the fill goes round
  screen.colors = 4;  // a diagonal wall of single pixels across the top left corner
  // The wall runs from (11, 20) to (20, 11) and its pixels touch only at their corners. The fill
  // must not slip between them, so it may spread only sideways, up and down.
  for (int i = 0; i < 10; i++) screen.driver.PutPixel(11 + i, 20 - i);
  screen.colors = 2 | 1 << 8;
  FloodFill(30, 30, 4);
  EXPECT_EQ(screen.driver.GetPixel(30, 30), 2);
  EXPECT_EQ(screen.driver.GetPixel(22, 22), 4);
  EXPECT_EQ(screen.driver.GetPixel(26, 22), 2);
  EXPECT_EQ(screen.driver.GetPixel(11, 11), 0);  // behind the diagonal wall
  EXPECT_EQ(screen.driver.GetPixel(41, 30), 0);
  FloodFill(10, 10, 4);  // a start on the border draws nothing
  FloodFill(30, 30, 4);  // nor on the foreground colour
  EXPECT_EQ(screen.driver.GetPixel(11, 11), 0);
}

TEST_F(Figures, FloodFillDropsSeedsThatWouldLeaveLessThan128BytesOfStack) {
  M.sp = 128 + 16 * 3;  // room for three levels
  DrawScope scope;
  screen.colors = 1 | 5 << 8;
  FloodFill(100, 100, 15);
  size_t three = lit_screen().size();
  EXPECT_GT(three, 0u);
  // Colour 15 is nowhere on the screen, so an unlimited fill would cover all 64000 pixels. Running
  // short of stack gives a partial fill, not an error.
  EXPECT_LT(three, 320u * 200u);
  M.sp = 128 + 16 * 2;
  // The screen must be cleared first: the second fill would otherwise start on its own foreground
  // colour and draw nothing.
  screen.colors = 0;
  FillRect(0, 0, 320, 200);
  screen.colors = 1 | 5 << 8;
  FloodFill(100, 100, 15);
  EXPECT_LT(lit_screen().size(), three);
}

TEST_F(Figures, PatternsOutOfRangeSelectPattern1AndTheSaveSlotHoldsOne) {
  SetFillPattern(37);
  EXPECT_EQ(screen.fillPattern[1], kFillPatterns[1][1]);
  SetFillPattern(0xFFFF);
  EXPECT_EQ(screen.fillPattern[1], 0x44);
  // Keeps the current pattern, 1, in the slot and selects 30. The next save puts 30 there instead,
  // so the restore brings back 30 with its 0x88, not pattern 1 with its 0x44.
  SaveFillPattern(30);
  EXPECT_EQ(screen.fillPattern[0], 0xFF);
  SaveFillPattern(0);  // a second save overwrites the slot
  RestoreFillPattern();
  EXPECT_EQ(screen.fillPattern[1], 0x88);
}

TEST_F(Figures, AGraphicsModeChangeResetsTheLineStateAndPatternButNotTheBorder) {
  // Every value differs from the default expected below, so a reset that was left out would show.
  screen.lineWidth = 9, screen.lineJoin = kJoinRound, screen.lineCap = kCapRound, screen.lineStyle = 0x0F0F;
  screen.borderOn = 1, screen.borderColors = 0x0304;
  SetFillPattern(3);
  SetMode(0x12);
  EXPECT_EQ(screen.lineWidth, 1);
  EXPECT_EQ(screen.lineJoin, kJoinBevel);
  EXPECT_EQ(screen.lineCap, kCapNone);
  EXPECT_EQ(screen.lineStyle, 0xFFFF);
  EXPECT_EQ(screen.fillPattern[1], 0xFF);
  EXPECT_EQ(screen.borderOn, 1);
  EXPECT_EQ(screen.borderColors, 0x0304);
}

TEST(FloodFillColors, TwoColourModesFillInTheBorderColour) {
  start_mode("vga", 0x11);
  // Foreground 0 is also the colour of the empty screen, so the fill would stop at its start point
  // if the colours were not replaced first.
  screen.colors = 0x0100;
  FloodFill(5, 5, 3);
  EXPECT_EQ(screen.colors, 0x0101);  // both set to the border colour (3 AND 1)
  EXPECT_EQ(screen.driver.GetPixel(600, 400), 1);
}

}  // namespace
}  // namespace qel
