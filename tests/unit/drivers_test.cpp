// Every graphics driver through its operations: spans with patterns and
// write modes, pixels read back, the save-under slot in each of its
// stores, and scrolling by a text line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ems/item_data.h"
#include "ems/item_store.h"
#include "ems/store.h"
#include "machine/far_memory.h"
#include "pc/dos_memory.h"
#include "pc/ems_manager.h"
#include "pc/interrupts.h"
#include "pc/pc_boot.h"
#include "screen/drivers.h"
#include "screen/save_area.h"
#include "screen/screen_mode.h"
#include "screen/screen_state.h"
#include "values/string_heap.h"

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
  // Saves (5, 6)-(x2 - 5, y2 - 6) of a pattern, clears the screen, restores
  // it and checks it; gives the store the slot used.
  static SaveStore saved_rectangle_comes_back(int x2, int y2) {
    for (int y = 0; y <= y2; y += 3) span(0, x2, y, top_color(), 1, uint8_t(0x5A ^ y));
    screen.driver.SaveUnder(5, 6, x2 - 5, y2 - 6);
    SaveStore store = save_slot.store;
    EXPECT_NE(store, SaveStore::None);
    for (int y = 0; y <= y2; y++) span(0, x2, y, 0, 0, 0x00);
    screen.driver.RestoreUnder();
    EXPECT_EQ(save_slot.store, SaveStore::None);
    for (int y = 5; y <= y2 - 5; y++)
      for (int x = 4; x <= x2 - 4; x += 1)
        if (pixel(x, y) != (y % 3 ? 0 : ((0x5A ^ y) & (0x80 >> (x & 7)) ? top_color() : 1))) {
          ADD_FAILURE() << "pixel " << x << "," << y << " of (0, 0)-(" << x2 << ", " << y2 << ")";
          return store;
        }
    return store;
  }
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
  saved_rectangle_comes_back(40, 30);
  saved_rectangle_comes_back(screen.screenRect.x2, screen.screenRect.y2);
}

// With conventional memory full, the copy goes to expanded memory beside
// the item store's items; without a manager, to a swap file in TEMP.  Each
// is given back afterwards, and the store's items are as they were.
TEST_P(Drivers, SaveUnderFallsBackToExpandedMemoryThenToASwapFile) {
  char dir[] = "/tmp/qel_save_under_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::filesystem::create_directory(std::string(dir) + "/SWAP");
  setenv("QEL_DRIVE_C", dir, 1);
  SetUp();
  unsetenv("QEL_DRIVE_C");
  set_swap_directory("C:\\SWAP");
  init_string_heap();
  store_open();
  constexpr uint32_t kBlock = 3 * kEmsPageBytes;
  uint16_t vars = far_alloc_zeroed(1, 16), from = far_alloc(kBlock), to = far_alloc(kBlock);
  ItemOperand item;
  item.type = kItemBlock;
  item.slot = far_ptr(from, 0) | uint64_t(kBlock) << 32;
  for (uint32_t i = 0; i < kBlock; i++) poke8(far_ptr(from, uint16_t(i)), uint8_t(i * 7));
  ems_push(item, "");
  item.type = kItemInt;
  item.slot = far_ptr(vars, 0);
  poke32(far_ptr(vars, 0), 0x12345678);
  ems_push(item, "");
  Regs r;
  r.ax = 0x4B00;
  call_interrupt(0x67, r);
  uint16_t store_handles = r.bx;
  while (uint16_t largest = dos_largest_free()) dos_allocate(largest);
  int x2 = screen.screenRect.x2, y2 = screen.screenRect.y2;
  for (bool manager : {true, false}) {
    if (!manager) ems_manager_init_pages(0);
    SaveStore store = saved_rectangle_comes_back(x2, y2);
    if (store == SaveStore::VideoMemory || store == SaveStore::HerculesPage) break;  // room on the card
    EXPECT_EQ(store, manager ? SaveStore::Expanded : SaveStore::SwapFile);
    if (manager) {
      r.ax = 0x4B00;
      call_interrupt(0x67, r);
      EXPECT_EQ(r.bx, store_handles) << "the slot's handle is given back";
      item.slot = far_ptr(vars, 4);
      ems_pop(item);
      EXPECT_EQ(peek32(far_ptr(vars, 4)), 0x12345678u);
      item.type = kItemBlock;
      item.slot = far_ptr(to, 0) | uint64_t(kBlock) << 32;
      ems_pop(item);
      for (uint32_t i = 0; i < kBlock; i++) ASSERT_EQ(peek8(far_ptr(to, uint16_t(i))), uint8_t(i * 7)) << i;
    }
    EXPECT_TRUE(std::filesystem::is_empty(std::string(dir) + "/SWAP")) << "the swap file is deleted";
  }
  set_swap_directory("");
  std::filesystem::remove_all(dir);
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
