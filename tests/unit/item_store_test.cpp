// The item store's inner workings: where items go in the pages, a page
// frame that others map behind the store's back, damaged pages, image
// items through the driver, and every error path giving back what it took.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ems/item_data.h"
#include "ems/item_store.h"
#include "ems/store.h"
#include "machine/errors.h"
#include "machine/far_memory.h"
#include "pc/dos_memory.h"
#include "pc/ems_manager.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/pc_boot.h"
#include "screen/screen_state.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {
namespace {

uint16_t ems_free_pages() {
  Regs r;
  r.ax = 0x4200;
  call_interrupt(0x67, r);
  return r.bx;
}

uint32_t dos_free() {
  dos_largest_free();
  return dos_free_paragraphs();
}

int error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.code;
  }
  return 0;
}

class ItemStore : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/qel_store_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    setenv("QEL_DRIVE_C", dir, 1);
    boot();
  }
  // A fresh PC with a manager of 64 pages and the store opened in it.
  void boot() {
    pc_boot({});
    init_string_heap();
    ems_manager_init_pages(64);
    store_open();
    ASSERT_TRUE(store.manager_present);
    vars_ = far_alloc_zeroed(256, 16);
  }
  void TearDown() override {
    unsetenv("QEL_DRIVE_C");
    std::filesystem::remove_all(dir_);
  }

  FarPtr var(int i) const { return far_ptr(vars_, uint16_t(16 * i)); }
  static ItemOperand at(int type, FarPtr p, uint32_t upper = 0) {
    ItemOperand item;
    item.type = type;
    item.slot = p | uint64_t(upper) << 32;
    return item;
  }
  ItemOperand integer(int i) const { return at(kItemInt, var(i)); }
  ItemOperand block(FarPtr p, uint32_t length) const { return at(kItemBlock, p, length); }
  ItemOperand array(int type, int i) const { return at(type, var(i), uint32_t(type - kItemRealArray)); }

  void push_int(int32_t v, const char* name = "") {
    poke32(var(0), uint32_t(v));
    ItemOperand item = integer(0);
    ems_push(item, name);
  }
  int32_t pop_int() {
    ItemOperand item = integer(1);
    ems_pop(item);
    return int32_t(peek32(var(1)));
  }
  // The bytes of the top item's header, through a page of our own mapping.
  void poke_top_header(uint16_t at, uint8_t v) {
    Regs r;
    r.ax = 0x4403;
    r.bx = store.state.top.page;
    r.dx = store.state.top.handle;
    call_interrupt(0x67, r);
    poke8(kEmsFrameSeg, uint16_t(0xC000 + store.state.top.offset + at), v);
  }

  std::string dir_;
  uint16_t vars_ = 0;
};

TEST_F(ItemStore, AHeaderFollowsDataWhere48BytesAreLeftElseStartsAPage) {
  // The first item starts at 32, after the bottom header; its header and
  // data leave `left` bytes of the page.
  for (uint32_t left : {48u, 47u, 0u}) {
    boot();
    ItemOperand b = block(far_ptr(0x1000, 0), kPageBytes - 64 - left);
    ems_push(b, "");
    EXPECT_EQ(store.state.directory_size, 4);
    push_int(7);
    if (left >= 48) {
      EXPECT_EQ(store.state.top.offset, kPageBytes - left) << left;
      EXPECT_EQ(store.state.directory_size, 4) << left;
    } else {
      EXPECT_EQ(store.state.top.offset, 0) << left;
      EXPECT_EQ(store.state.directory_size, 8) << left;
    }
    EXPECT_EQ(pop_int(), 7);
    EXPECT_EQ(store.state.directory_size, 4) << "the page the header started goes with it";
  }
}

TEST_F(ItemStore, PagesOfAnItemAreGivenBackWithIt) {
  uint16_t free_before = ems_free_pages();
  push_int(1);
  // 20 pages of data take two more handles of 8.
  ItemOperand b = block(far_ptr(0x1000, 0), 20 * kPageBytes);
  ems_push(b, "");
  EXPECT_EQ(store.state.directory_size, 4 * 21);
  EXPECT_EQ(ems_free_pages(), free_before - 16);
  ems_drop(1);
  EXPECT_EQ(store.state.directory_size, 4);
  EXPECT_EQ(ems_free_pages(), free_before);
  EXPECT_EQ(pop_int(), 1);
}

TEST_F(ItemStore, MappingsByOthersNeverLeadTheStoreAstray) {
  Regs r;
  r.ax = 0x4300;
  r.bx = 4;
  call_interrupt(0x67, r);
  uint16_t mine = r.dx;
  auto map_all_of_mine = [&] {
    for (uint16_t k = 0; k < 4; k++) {
      Regs m;
      m.ax = uint16_t(0x4400 | k);
      m.bx = k;
      m.dx = mine;
      call_interrupt(0x67, m);
      fill_block(uint16_t(kEmsFrameSeg + k * 0x400), 0, 0xEE, kPageBytes);
    }
  };
  for (int32_t v = 1; v <= 200; v++) {
    push_int(v * 1000, v == 100 ? "hundred" : "");
    if (v % 37 == 0) map_all_of_mine();
  }
  map_all_of_mine();
  ItemOperand found = integer(2);
  ems_find(found, "hundred");
  EXPECT_EQ(peek32(var(2)), 100000u);
  for (int32_t v = 200; v >= 1; v--) {
    if (v % 41 == 0) map_all_of_mine();
    ASSERT_EQ(pop_int(), v * 1000);
  }
  // The other handle's pages hold what was written through the frame.
  map_all_of_mine();
  store_shut_down();
  EXPECT_EQ(ems_free_pages(), 64 - 4);
}

TEST_F(ItemStore, ADamagedHeaderOrDescriptorIsError19AndChangesNothing) {
  push_int(5);
  push_int(6);
  poke_top_header(10, 0x44);  // the directory position of the header's page
  EXPECT_EQ(error_of([&] { pop_int(); }), kErrEmsAccess);
  poke_top_header(10, 0);
  EXPECT_EQ(pop_int(), 6);

  dimension_array_1(var(4), kWordArray, 2);
  ItemOperand pushed = array(kItemWordArray, 4);
  ems_push(pushed, "");
  dimension_array_1(var(4), kWordArray, 9);
  poke_top_header(kHeaderBytes, 7);  // seven dimensions
  ItemOperand target = array(kItemWordArray, 4);
  EXPECT_EQ(error_of([&] { ems_pop(target); }), kErrEmsAccess);
  EXPECT_EQ(array_element_count(var(4)), 10u) << "the target is not erased";
  poke_top_header(kHeaderBytes, 1);
  poke_top_header(kHeaderBytes + 2, 4);  // four elements in the bytes of three
  EXPECT_EQ(error_of([&] { ems_pop(target); }), kErrEmsAccess);
  poke_top_header(kHeaderBytes + 2, 3);
  ems_pop(target);
  EXPECT_EQ(array_element_count(var(4)), 3u);
  EXPECT_EQ(pop_int(), 5);
}

// Images go through the driver a band of rows at a time: GetImage fills
// the item, PutImage draws it.  The stand-in driver's image is a header
// and one byte a pixel, (row * 7 + column) of the screen row; what it
// draws is kept by screen row.
struct FakeImages {
  static inline std::vector<std::array<int, 4>> taken;
  static inline std::vector<std::array<int, 3>> put;  // x, y, combination
  static inline std::map<int, std::vector<uint8_t>> drawn;
  static uint32_t ImageSize(int a, int b, int c, int d) { return uint32_t((c - a) * (d - b)); }
  static void GetImage(int a, int b, int c, int d, FarPtr target) {
    taken.push_back({a, b, c, d});
    uint16_t seg = far_seg(target), off = far_off(target), w = uint16_t(c - a + 1), h = uint16_t(d - b + 1);
    poke16(seg, off, w);
    poke16(seg, uint16_t(off + 2), h);
    poke16(seg, uint16_t(off + 4), 1);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) poke8(seg, uint16_t(off + 6 + y * w + x), uint8_t((b + y) * 7 + a + x));
  }
  static void PutImage(FarPtr image, uint16_t length, int x, int y, int combination) {
    put.push_back({x, y, combination});
    uint16_t seg = far_seg(image), off = far_off(image), w = peek16(seg, off), h = peek16(seg, uint16_t(off + 2));
    ASSERT_EQ(length, 6u + w * h);
    for (int r = 0; r < h; r++) {
      std::vector<uint8_t>& row = drawn[y + r];
      row.resize(w);
      read_block(seg, uint16_t(off + 6 + r * w), row.data(), w);
    }
  }
};

TEST_F(ItemStore, AnImageIsTheDriversBitImageOfTheClippedRectangle) {
  screen.textMode = 0;
  screen.screenRect = Rect{0, 0, 319, 199};
  screen.clipRect = screen.screenRect;
  screen.originX = 10, screen.originY = 5;
  screen.driver.ImageSize = FakeImages::ImageSize;
  screen.driver.GetImage = FakeImages::GetImage;
  screen.driver.PutImage = FakeImages::PutImage;
  struct Case {
    int x1, y1, x2, y2;  // before the origin
    std::vector<std::array<int, 4>> bands;
  };
  const Case cases[] = {
      // (-20, 0)-(29, 29) with the origin, clipped: one band.
      {19, 24, -30, -5, {{0, 0, 29, 29}}},
      // 300 bytes a row: 13 rows to a band of the scratch area.
      {-10, -5, 289, 24, {{0, 0, 299, 12}, {0, 13, 299, 25}, {0, 26, 299, 29}}},
  };
  for (const Case& c : cases) {
    for (bool files : {false, true}) {
      if (files) {
        store.state.swap_base = "IMG";
        file_mode_started();
      }
      FakeImages::taken.clear();
      FakeImages::put.clear();
      FakeImages::drawn.clear();
      ItemOperand rect;
      rect.type = kItemImage;
      rect.x1 = c.x1, rect.y1 = c.y1, rect.x2 = c.x2, rect.y2 = c.y2;
      if (files) file_push(rect, "");
      else ems_push(rect, "");
      EXPECT_EQ(FakeImages::taken, c.bands);
      ItemOperand place;
      place.type = kItemImage;
      place.x1 = 100, place.y1 = 50;
      if (files) file_pop(place);
      else ems_pop(place);
      // Drawn at the place with the origin, band under band, each row the
      // one taken.
      ASSERT_EQ(FakeImages::put.size(), c.bands.size());
      for (size_t i = 0; i < c.bands.size(); i++) {
        EXPECT_EQ(FakeImages::put[i], (std::array<int, 3>{110, 55 + c.bands[i][1], 0}));
      }
      int w = c.bands[0][2] + 1, h = c.bands.back()[3] + 1;
      ASSERT_EQ(FakeImages::drawn.size(), size_t(h));
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) ASSERT_EQ(FakeImages::drawn[55 + y][size_t(x)], uint8_t(y * 7 + x)) << y << " " << x;
      store.state.swap_base.clear();
    }
  }
  // Drawn partly above the clip rectangle: the bands wholly outside it are
  // not drawn at all.
  ItemOperand rect;
  rect.type = kItemImage;
  rect.x1 = -10, rect.y1 = -5, rect.x2 = 289, rect.y2 = 24;
  ems_push(rect, "");
  FakeImages::put.clear();
  ItemOperand place;
  place.type = kItemImage;
  place.x1 = 0, place.y1 = -20;
  ems_pop(place);
  EXPECT_EQ(FakeImages::put, (std::vector<std::array<int, 3>>{{10, -2, 0}, {10, 11, 0}}));
  // Off the screen, or in a text mode, an image is empty and draws nothing.
  store.state.swap_base = "IMG";
  file_mode_started();
  FakeImages::put.clear();
  ItemOperand off;
  off.type = kItemImage;
  off.x1 = 400, off.y1 = 0, off.x2 = 500, off.y2 = 10;
  file_push(off, "");
  file_pop(off);
  EXPECT_TRUE(FakeImages::put.empty());
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/IMG0.$@@"), 0u);
}

// Every way a push, pop or load can fail leaves the expanded memory, DOS
// memory and the store as they were.
TEST_F(ItemStore, ErrorPathsGiveBackWhatTheyTook) {
  ems_manager_init_pages(24);
  store_open();  // 9 pages: 15 left, one handle of 8 more
  push_int(11, "eleven");
  dimension_array_1(var(4), kStringArray, 300);
  AssignString(element_address(var(4), kStringArray, 299), new_temp_string("last"));
  ItemOperand strings = array(kItemStringArray, 4);
  ems_push(strings, "strings");
  dimension_array_1(var(4), kStringArray, 1);
  dimension_array_1(var(5), kRealArray, 9999);  // a chunk table and two chunks
  poke64(element_address(var(5), kRealArray, 9999), 0x4010000000000000);
  ItemOperand reals = array(kItemRealArray, 5);
  ems_push(reals, "reals");
  uint16_t ems_before = ems_free_pages();
  uint32_t dos_before = dos_free();
  uint16_t directory_before = store.state.directory_size, count_before = store.state.item_count;

  struct Case {
    const char* what;
    int error;
    std::function<void()> run;
  };
  std::vector<Case> cases = {
      {"a block that needs two more handles", kErrEmsFull,
       [&] {
         ItemOperand b = block(far_ptr(0x1000, 0), 17 * kPageBytes);
         ems_push(b, "big");
       }},
      {"a block of 0 bytes", kErrEmsBlockEmpty,
       [&] {
         ItemOperand b = block(far_ptr(0x1000, 0), 0);
         ems_push(b, "");
       }},
      {"a pop into the wrong type", kErrEmsTypeMismatch,
       [&] {
         ItemOperand r = at(kItemReal, var(1));
         ems_pop(r);
       }},
      {"a state file that is not there", kErrStateFileAccess,
       [&] {
         write_block(kDataSeg, 0x2100, "NONE.STA", 9);
         load_state(far_ptr(kDataSeg, 0x2100));
       }},
      {"a swap file that cannot be made", kErrSwapFileAccess,
       [&] {
         store.state.swap_base = "NOSUCH\\DIR\\X";
         ItemOperand i = integer(0);
         try {
           file_push(i, "");
         } catch (...) {
           store.state.swap_base = "";
           throw;
         }
       }},
  };
  // The real array's restore, refused each of its DOS allocations in turn.
  for (uint32_t nth = 1; nth <= 3; nth++) {
    cases.push_back({"a restore refused DOS memory", kErrOutOfMemory, [&, nth] {
                       dos_fail_allocation(nth);
                       ItemOperand target = array(kItemRealArray, 6);
                       try {
                         ems_read(target, 3);
                       } catch (...) {
                         dos_fail_allocation(0);
                         throw;
                       }
                       dos_fail_allocation(0);
                     }});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.run), c.error) << c.what;
    CollectGarbage(0);
    EXPECT_EQ(ems_free_pages(), ems_before) << c.what;
    EXPECT_EQ(dos_free(), dos_before) << c.what;
    EXPECT_EQ(store.state.directory_size, directory_before) << c.what;
    EXPECT_EQ(store.state.item_count, count_before) << c.what;
  }
  ItemOperand target = array(kItemRealArray, 6);
  ems_pop(target);
  EXPECT_EQ(peek64(element_address(var(6), kRealArray, 9999)), 0x4010000000000000u);
  target = array(kItemStringArray, 4);
  ems_pop(target);
  FarPtr last = element_address(var(4), kStringArray, 299);
  EXPECT_EQ(StringBytes(last).view(), "last");
  EXPECT_EQ(pop_int(), 11);
}

TEST_F(ItemStore, ShutDownGivesThePagesBackUnlessTheStoreIsKept) {
  uint16_t all = ems_free_pages() + 9;
  ItemOperand b = block(far_ptr(0x1000, 0), 10 * kPageBytes);
  ems_push(b, "");
  store_shut_down();
  EXPECT_EQ(ems_free_pages(), all);
  store_open();
  ems_push(b, "");
  store.keep = true;
  uint16_t kept = ems_free_pages();
  store_shut_down();
  EXPECT_EQ(ems_free_pages(), kept);
}

}  // namespace
}  // namespace qel
