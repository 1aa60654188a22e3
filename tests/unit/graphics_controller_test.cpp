// The EGA/VGA graphics controller as a program meets it through ports 3C4h/
// 3C5h and 3CEh/3CFh and the A000h window: write modes 0 to 3, the latches,
// set/reset, rotation, function select, bit mask, map mask and both read
// modes, checked against bytes worked out by hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/pc_boot.h"
#include "pc/ports.h"
#include "pc/video_card.h"

namespace qel {
namespace {

class GraphicsController : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QEL_ADAPTER");
    pc_boot({});
    Regs r;
    r.ax = 0x0012;  // 640 x 480, 16 colours
    call_interrupt(0x10, r);
  }
  static void gc(uint8_t index, uint8_t value) {
    port_out(0x3CE, index);
    port_out(0x3CF, value);
  }
  static void map_mask(uint8_t planes) {
    port_out(0x3C4, 2);
    port_out(0x3C5, planes);
  }
  static uint8_t plane(int p, uint16_t off) { return video_card().planes[p][off]; }
  // Fills the four planes of one byte with known values.
  static void set_planes(uint16_t off, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    const uint8_t v[4] = {p0, p1, p2, p3};
    for (int p = 0; p < 4; p++) {
      map_mask(uint8_t(1 << p));
      poke8(0xA000, off, v[p]);
    }
    map_mask(0x0F);
  }
  static void expect_planes(uint16_t off, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    EXPECT_EQ(plane(0, off), p0);
    EXPECT_EQ(plane(1, off), p1);
    EXPECT_EQ(plane(2, off), p2);
    EXPECT_EQ(plane(3, off), p3);
  }
};

TEST_F(GraphicsController, WriteMode0PutsTheByteIntoEveryEnabledPlane) {
  poke8(0xA000, 10, 0xA5);
  expect_planes(10, 0xA5, 0xA5, 0xA5, 0xA5);
  map_mask(0x06);
  poke8(0xA000, 10, 0x0F);
  expect_planes(10, 0xA5, 0x0F, 0x0F, 0xA5);
}

TEST_F(GraphicsController, SetResetReplacesTheDataOfEnabledPlanes) {
  gc(1, 0x05);  // set/reset for planes 0 and 2
  gc(0, 0x01);  // plane 0 set, plane 2 reset
  poke8(0xA000, 20, 0x3C);
  expect_planes(20, 0xFF, 0x3C, 0x00, 0x3C);
}

TEST_F(GraphicsController, BitMaskKeepsLatchedBitsOutsideTheMask) {
  set_planes(30, 0xFF, 0x3C, 0x00, 0x3C);
  (void)peek8(0xA000, 30);  // loads the latches
  gc(8, 0x0F);
  poke8(0xA000, 30, 0x00);
  expect_planes(30, 0xF0, 0x30, 0x00, 0x30);
}

TEST_F(GraphicsController, RotateThenFunctionSelectCombineWithTheLatches) {
  set_planes(40, 0xF0, 0x0F, 0xFF, 0x00);
  (void)peek8(0xA000, 40);
  gc(3, 0x18 | 1);  // XOR, rotate right by one: 03h becomes 81h
  poke8(0xA000, 40, 0x03);
  expect_planes(40, 0x71, 0x8E, 0x7E, 0x81);
  (void)peek8(0xA000, 40);
  gc(3, 0x08);  // AND
  poke8(0xA000, 40, 0x3C);
  expect_planes(40, 0x30, 0x0C, 0x3C, 0x00);
  (void)peek8(0xA000, 40);
  gc(3, 0x10);  // OR
  poke8(0xA000, 40, 0xC0);
  expect_planes(40, 0xF0, 0xCC, 0xFC, 0xC0);
}

TEST_F(GraphicsController, WriteMode1CopiesTheLatchesWhateverTheData) {
  set_planes(50, 0x12, 0x34, 0x56, 0x78);
  (void)peek8(0xA000, 50);
  gc(5, 0x01);
  gc(8, 0x0F);  // the bit mask does not apply in write mode 1
  poke8(0xA000, 51, 0xFF);
  expect_planes(51, 0x12, 0x34, 0x56, 0x78);
}

TEST_F(GraphicsController, WriteMode2SpreadsTheColourUnderTheBitMask) {
  set_planes(60, 0x00, 0xFF, 0x00, 0xFF);
  (void)peek8(0xA000, 60);
  gc(5, 0x02);
  gc(8, 0x81);
  poke8(0xA000, 60, 0x05);  // colour 5: planes 0 and 2
  expect_planes(60, 0x81, 0x7E, 0x81, 0x7E);
}

TEST_F(GraphicsController, WriteMode3MasksTheSetResetColourWithTheRotatedData) {
  set_planes(70, 0xFF, 0x00, 0xFF, 0x00);
  (void)peek8(0xA000, 70);
  gc(5, 0x03);
  gc(0, 0x0C);  // colour 12: planes 2 and 3
  gc(8, 0xF0);
  poke8(0xA000, 70, 0x3C);  // mask 3Ch AND F0h = 30h
  expect_planes(70, 0xCF, 0x00, 0xFF, 0x30);
}

TEST_F(GraphicsController, ReadMode0ReadsTheSelectedPlane) {
  set_planes(80, 0x11, 0x22, 0x44, 0x88);
  for (int p = 0; p < 4; p++) {
    gc(4, uint8_t(p));
    EXPECT_EQ(peek8(0xA000, 80), uint8_t(0x11 << p));
  }
}

TEST_F(GraphicsController, ReadMode1ComparesColoursOverThePlanesThatCount) {
  // Pixels left to right: colours 0, 1, 2, 3, 4, 5, 6, 7 in the low three
  // planes; plane 3 all ones.
  set_planes(90, 0x55, 0x33, 0x0F, 0xFF);
  gc(5, 0x08);
  gc(2, 0x05);  // colour 5
  gc(7, 0x07);  // plane 3 does not count
  EXPECT_EQ(peek8(0xA000, 90), 0x04);  // pixel 5 (bit 2)
  gc(7, 0x0F);
  gc(2, 0x0D);
  EXPECT_EQ(peek8(0xA000, 90), 0x04);
  gc(7, 0x00);
  EXPECT_EQ(peek8(0xA000, 90), 0xFF);  // nothing counts: every pixel matches
}

TEST_F(GraphicsController, BlockAccessesGoThroughTheControllerByteByByte) {
  poke16(0xA000, 100, 0x1234);
  expect_planes(100, 0x34, 0x34, 0x34, 0x34);
  expect_planes(101, 0x12, 0x12, 0x12, 0x12);
  gc(4, 1);
  EXPECT_EQ(peek16(0xA000, 100), 0x1234);
  fill_block(0xA000, 200, 0x5A, 3);
  expect_planes(202, 0x5A, 0x5A, 0x5A, 0x5A);
}

TEST_F(GraphicsController, TextModesLeaveA000hPlainMemory) {
  Regs r;
  r.ax = 0x0003;
  call_interrupt(0x10, r);
  poke8(0xA000, 5, 0x77);
  EXPECT_EQ(memory[0xA0005], 0x77);
  EXPECT_EQ(plane(0, 5), 0x00);
}

}  // namespace
}  // namespace qel
