// Every graphics driver through its operations: spans with patterns and
// write modes, pixels read back, the save-under slot in each of its
// stores, and scrolling by a text line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pc/pc_boot.h"
#include "screen/drivers.h"
#include "screen/screen_mode.h"
#include "screen/screen_state.h"

namespace qel {
namespace {

struct ModeCase {
  const char* adapter;
  int mode;
  int colors;
};

class Drivers : public ::testing::TestWithParam<ModeCase> {
 protected:
  void SetUp() override {
    setenv("QEL_ADAPTER", GetParam().adapter, 1);
    pc_boot({});
    screen_start_up();
    SetMode(GetParam().mode);
    unsetenv("QEL_ADAPTER");
  }
  static int top_color() { return GetParam().colors - 1; }
  static void span(int x1, int x2, int y, int fg, int bg, uint8_t pattern) {
    screen.colors = uint16_t(bg << 8 | fg);
    screen.driver.BeginDraw();
    screen.driver.DrawSpan(x1, x2, y, pattern);
    screen.driver.EndDraw();
  }
  static int pixel(int x, int y) { return screen.driver.GetPixel(x, y); }
  static void set_write_mode(uint16_t m) {
    screen.writeMode = m;
    select_write_step();
  }
};

TEST_P(Drivers, SpansTakeForegroundAndBackgroundFromThePattern) {
  EXPECT_EQ(screen.colorCount, GetParam().colors);
  span(3, 12, 5, top_color(), 1, 0xF0);  // pattern tile fixed to the screen: x mod 8 < 4 foreground
  for (int x = 3; x <= 12; x++) EXPECT_EQ(pixel(x, 5), (x % 8) < 4 ? top_color() : 1) << "x " << x;
  EXPECT_EQ(pixel(2, 5), 0);
  EXPECT_EQ(pixel(13, 5), 0);
  EXPECT_EQ(pixel(3, 4), 0);
}

TEST_P(Drivers, WriteModesCombineWithThePixels) {
  span(0, 15, 0, 1, 0, 0xFF);
  set_write_mode(kWriteXor);
  span(0, 7, 0, 1, 0, 0xFF);
  EXPECT_EQ(pixel(0, 0), 0);
  EXPECT_EQ(pixel(8, 0), 1);
  set_write_mode(kWriteOr);
  span(0, 15, 0, top_color(), 0, 0xFF);
  EXPECT_EQ(pixel(0, 0), top_color());
  set_write_mode(kWriteReplace);
}

TEST_P(Drivers, PutPixelSetsOnePixel) {
  screen.colors = uint16_t(top_color());
  screen.driver.BeginDraw();
  screen.driver.PutPixel(9, 7);
  screen.driver.EndDraw();
  EXPECT_EQ(pixel(9, 7), top_color());
  EXPECT_EQ(pixel(8, 7), 0);
  EXPECT_EQ(pixel(10, 7), 0);
}

TEST_P(Drivers, SaveUnderPutsTheRectangleBackWithAPixelAround) {
  for (int big = 0; big < 2; big++) {
    int x2 = big ? screen.screenRect.x2 : 40, y2 = big ? screen.screenRect.y2 : 30;
    for (int y = 0; y <= y2; y += 3) span(0, x2, y, top_color(), 1, uint8_t(0x5A ^ y));
    screen.driver.SaveUnder(5, 6, x2 - 5, y2 - 6);
    EXPECT_NE(save_slot.store, SaveStore::None);
    for (int y = 0; y <= y2; y++) span(0, x2, y, 0, 0, 0x00);
    screen.driver.RestoreUnder();
    EXPECT_EQ(save_slot.store, SaveStore::None);
    for (int y = 5; y <= y2 - 5; y++)
      for (int x = 4; x <= x2 - 4; x += 1)
        if (pixel(x, y) != (y % 3 ? 0 : ((0x5A ^ y) & (0x80 >> (x & 7)) ? top_color() : 1)))
          FAIL() << "pixel " << x << "," << y << (big ? " (whole screen)" : "");
  }
}

TEST_P(Drivers, ScrollUpMovesRowsByTheFontHeightAndClearsTheFreedRows) {
  int fh = screen.fontHeight;
  span(0, 31, fh + 2, top_color(), 0, 0xFF);
  screen.colors = 0x0100;  // background 1 for the freed rows
  screen.driver.ScrollUp(8, 0, 16, 4 * fh);
  EXPECT_EQ(pixel(8, 2), top_color());
  EXPECT_EQ(pixel(23, 2), top_color());
  EXPECT_EQ(pixel(7, 2), 0);     // outside the area
  EXPECT_EQ(pixel(0, fh + 2), top_color());
  EXPECT_EQ(pixel(8, fh + 2), 0);
  EXPECT_EQ(pixel(8, 3 * fh), 1);  // freed
  EXPECT_EQ(pixel(8, 4 * fh), 0);  // below the area
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, Drivers,
                         ::testing::Values(ModeCase{"vga", 0x12, 16}, ModeCase{"vga", 0x0D, 16},
                                           ModeCase{"ega", 0x10, 16}, ModeCase{"vga", 0x13, 256},
                                           ModeCase{"vga", 0x11, 2}, ModeCase{"ega-mono", 0x0F, 2},
                                           ModeCase{"cga", 4, 4}, ModeCase{"cga", 6, 2},
                                           ModeCase{"hercules", 0x7F, 2}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.adapter) + "_mode" + std::to_string(info.param.mode);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace qel
