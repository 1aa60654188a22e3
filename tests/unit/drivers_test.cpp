// Every graphics driver through its operations: spans with patterns and
// write modes, pixels read back, the save-under slot in each of its
// stores, and scrolling by a text line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ems/item_data.h"
#include "ems/item_store.h"
#include "ems/store.h"
#include "machine/far_memory.h"
#include "pc/dos_memory.h"
#include "pc/ems_manager.h"
#include "pc/interrupts.h"
#include "pc/pc_boot.h"
#include "screen/bit_images.h"
#include "screen/drivers.h"
#include "screen/graphics_state.h"
#include "screen/image_bands.h"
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

// A mode of every driver family, and of the adapters that have them.
const ModeCase kEveryMode[] = {{"vga", 0x12, 16}, {"vga", 0x0D, 16},     {"ega", 0x10, 16},
                               {"vga", 0x13, 256}, {"vga", 0x11, 2},    {"ega-mono", 0x0F, 2},
                               {"cga", 4, 4},      {"cga", 6, 2},       {"hercules", 0x7F, 2}};
std::string mode_name(const ::testing::TestParamInfo<ModeCase>& info) {
  std::string name = std::string(info.param.adapter) + "_mode" + std::to_string(info.param.mode);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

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

// Bit images: a noisy rectangle taken, drawn elsewhere with each
// combination, pixel by pixel against the colours combined as numbers.
int noise(int x, int y, int salt) { return (x * 7 + y * 13 + (x * y) % 5 + salt) & 0xFF; }

class DriverImages : public Drivers {
 protected:
  int colour(int x, int y, int salt) { return noise(x, y, salt) % GetParam().colors; }
  void paint(int x1, int y1, int x2, int y2, int salt) {
    screen.driver.BeginDraw();
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) {
        screen.colors = uint16_t(colour(x, y, salt));
        screen.driver.PutPixel(x, y);
      }
    screen.driver.EndDraw();
  }
  // Takes the rectangle into a block of its own; the image's far address.
  FarPtr grab(int x1, int y1, int x2, int y2, uint16_t* length) {
    *length = uint16_t(6 + screen.driver.ImageSize(x1, y1, x2 + 1, y2 + 1));
    FarPtr image = far_ptr(far_alloc(*length), 0);
    screen.driver.GetImage(x1, y1, x2, y2, image);
    return image;
  }
  static bool byte_family() { return GetParam().colors == 256; }
  static int combine(int under, int image, int c) {
    return c == 0 ? image : c == 1 ? (under | image) : c == 2 ? (under ^ image) : (under & image);
  }
};

TEST_P(DriverImages, TakenAndDrawnWithEachCombination) {
  paint(3, 2, 22, 9, 1);
  uint16_t length;
  FarPtr image = grab(3, 2, 21, 9, &length);
  EXPECT_EQ(peek16(image), 19);  // W
  EXPECT_EQ(peek16(far_seg(image), 2), 8);
  EXPECT_EQ(peek16(far_seg(image), 4), screen.planes);
  int columns = byte_family() ? 19 : 20;  // the bit families take the column after x2 too
  for (int c = 0; c < 4; c++) {
    paint(40, 20, 70, 35, 3 + c);
    screen.driver.PutImage(image, length, 45, 23, c);
    for (int y = 20; y <= 35; y++)
      for (int x = 40; x <= 70; x++) {
        bool inside = x >= 45 && x < 45 + columns && y >= 23 && y < 31;
        int want = inside ? combine(colour(x, y, 3 + c), colour(x - 42, y - 21, 1), c) : colour(x, y, 3 + c);
        if (pixel(x, y) != want) FAIL() << "combination " << c << " pixel " << x << "," << y;
      }
  }
}

TEST_P(DriverImages, DrawnClippedAtEachEdgeOfTheClipRectangle) {
  paint(0, 0, 16, 9, 5);
  uint16_t length;
  FarPtr image = grab(0, 0, 15, 9, &length);
  int columns = byte_family() ? 16 : 17;
  const int places[4][2] = {{33, 50}, {92, 45}, {60, 25}, {50, 56}};  // across left, right, top, bottom
  for (const auto& at : places) {
    paint(20, 20, 120, 75, 2);
    screen.clipRect = Rect{40, 30, 100, 60};
    screen.driver.PutImage(image, length, at[0], at[1], kImageReplace);
    ResetClip();
    for (int y = 20; y <= 75; y++)
      for (int x = 20; x <= 120; x++) {
        bool drawn = x >= 40 && x <= 100 && y >= 30 && y <= 60 && x >= at[0] && x < at[0] + columns &&
                     y >= at[1] && y < at[1] + 10;
        int want = drawn ? colour(x - at[0], y - at[1], 5) : colour(x, y, 2);
        if (pixel(x, y) != want) FAIL() << "image at " << at[0] << "," << at[1] << " pixel " << x << "," << y;
      }
  }
}

TEST_P(DriverImages, StringsOfTheWrongLengthAreNotDrawn) {
  paint(0, 0, 40, 10, 4);
  uint16_t length;
  FarPtr image = grab(0, 0, 7, 3, &length);
  for (uint16_t wrong : {uint16_t(0), uint16_t(5), uint16_t(length - 1), uint16_t(length + 1)}) {
    screen.driver.PutImage(image, wrong, 20, 0, kImageXor);
    for (int x = 20; x < 29; x++) ASSERT_EQ(pixel(x, 1), colour(x, 1, 4)) << "length " << wrong;
  }
  // A header whose sizes wrap in 16 bits demands far more than 6 bytes.
  poke16(image, 0xFFFF);
  poke16(far_seg(image), 2, 8);
  poke16(far_seg(image), 4, 1);
  screen.driver.PutImage(image, 6, 20, 0, kImageXor);
  EXPECT_EQ(pixel(20, 1), colour(20, 1, 4));
}

// A whole screen taken in bands is the image one GetImage makes of it
// (where one fits a segment), and drawn in bands over another picture it
// puts back every pixel; one drawn in another family's layout is refused.
TEST_P(DriverImages, WholeScreensGoInBandsAsOneImage) {
  const Rect s = screen.screenRect;
  paint(s.x1, s.y1, s.x2, s.y2, 6);
  std::vector<uint8_t> image = take_image(s.x1, s.y1, s.x2, s.y2);
  ASSERT_EQ(image.size(), 6 + screen.driver.ImageSize(s.x1, s.y1, s.x2 + 1, s.y2 + 1));
  if (image.size() <= 0xFFFF) {
    uint16_t length;
    FarPtr whole = grab(s.x1, s.y1, s.x2, s.y2, &length);
    ASSERT_EQ(length, image.size());
    for (uint16_t i = 0; i < length; i++) ASSERT_EQ(peek8(far_seg(whole), i), image[i]) << "byte " << i;
  }
  auto reader = [&](const std::vector<uint8_t>& bytes) {
    return [&bytes](uint32_t at, uint8_t* to, size_t n) { std::copy_n(bytes.begin() + at, n, to); };
  };
  paint(s.x1, s.y1, s.x2, s.y2, 7);
  draw_image(uint32_t(image.size()), reader(image), 0, 0, kImageReplace);
  for (int y = s.y1; y <= s.y2; y++)
    for (int x = s.x1; x <= s.x2; x++)
      if (pixel(x, y) != colour(x, y, 6)) FAIL() << "pixel " << x << "," << y;
  // The same bytes with another family's width for their length: nothing.
  std::vector<uint8_t> other = image;
  other[0] = uint8_t(other[0] + 16);
  paint(s.x1, s.y1, 40, 10, 8);
  draw_image(uint32_t(other.size()), reader(other), 0, 0, kImageReplace);
  for (int x = 0; x <= 40; x++) ASSERT_EQ(pixel(x, 3), colour(x, 3, 8));
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, DriverImages, ::testing::ValuesIn(kEveryMode), mode_name);

INSTANTIATE_TEST_SUITE_P(EveryDriver, Drivers, ::testing::ValuesIn(kEveryMode), mode_name);

}  // namespace
}  // namespace qel
