#include "pc/dos_memory.h"

#include <gtest/gtest.h>

#include "machine/far_memory.h"
#include "pc/memory.h"

namespace qel {
namespace {

class DosMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_memory();
    dos_memory_init(0x1000, 0x2000);  // 4095 paragraphs free
    dos_set_owner(0x0800);
    dos_fail_allocation(0);
  }
};

TEST_F(DosMemory, FirstFitAllocationSplitsAndMergesFreeBlocks) {
  EXPECT_EQ(dos_largest_free(), 0x0FFF);
  uint16_t a = dos_allocate(0x100), b = dos_allocate(0x100), c = dos_allocate(0x100);
  EXPECT_EQ(a, 0x1001);
  EXPECT_EQ(b, 0x1102);
  EXPECT_EQ(c, 0x1203);
  EXPECT_EQ(peek8(a - 1, 0), 'M');
  EXPECT_EQ(peek16(a - 1, 1), 0x0800);
  EXPECT_EQ(peek16(a - 1, 3), 0x100);
  ASSERT_TRUE(dos_release(a));
  ASSERT_TRUE(dos_release(b));
  // a and b merge when the next allocation walks past them.
  EXPECT_EQ(dos_allocate(0x180), a);
  // Left free: 80h behind the new block, and the rest after c.
  EXPECT_EQ(dos_free_paragraphs(), 0x80u + (0x0FFFu - 3 * 0x101));
}

TEST_F(DosMemory, RefusalReportsTheLargestBlock) {
  uint16_t error = 0, largest = 0;
  EXPECT_EQ(dos_allocate(0x1000, &error, &largest), 0);
  EXPECT_EQ(error, kDosNotEnoughMemory);
  EXPECT_EQ(largest, 0x0FFF);
}

TEST_F(DosMemory, ResizeGrowsIntoFreeSpaceAndFailsWithoutChange) {
  uint16_t a = dos_allocate(0x10);
  uint16_t b = dos_allocate(0x10);
  ASSERT_TRUE(dos_resize(a, 0x08));  // shrink leaves a free block behind it
  EXPECT_EQ(dos_block_paragraphs(a), 0x08);
  ASSERT_TRUE(dos_resize(a, 0x10));  // and can grow back into it
  uint16_t error = 0, largest = 0;
  EXPECT_FALSE(dos_resize(a, 0x20, &error, &largest));
  EXPECT_EQ(error, kDosNotEnoughMemory);
  EXPECT_EQ(largest, 0x10);
  EXPECT_EQ(dos_block_paragraphs(a), 0x10);
  EXPECT_EQ(dos_block_paragraphs(b), 0x10);
}

TEST_F(DosMemory, ReleasingSomethingThatIsNoBlockFails) {
  uint16_t error = 0;
  EXPECT_FALSE(dos_release(0x1234, &error));
  EXPECT_EQ(error, kDosBadBlock);
}

TEST_F(DosMemory, ACorruptedChainIsReportedNotFollowed) {
  uint16_t a = dos_allocate(0x10);
  poke8(a - 1, 0, 'X');
  uint16_t error = 0;
  EXPECT_EQ(dos_allocate(0x10, &error), 0);
  EXPECT_EQ(error, kDosChainDestroyed);
}

TEST_F(DosMemory, TheNthAllocationCanBeRefused) {
  dos_fail_allocation(2);
  EXPECT_NE(dos_allocate(1), 0);
  EXPECT_EQ(dos_allocate(1), 0);
  EXPECT_NE(dos_allocate(1), 0);
}

TEST_F(DosMemory, FarResizeMovesAndKeepsTheContents) {
  uint16_t a = far_alloc(32);
  uint16_t wall = far_alloc(16);  // keeps a from growing in place
  poke32(a, 28, 0xDEADBEEF);
  uint16_t moved = far_resize(a, 1000);
  ASSERT_NE(moved, 0);
  EXPECT_NE(moved, a);
  EXPECT_EQ(peek32(moved, 28), 0xDEADBEEFu);
  EXPECT_EQ(dos_block_paragraphs(a), 0);  // the old block was given back
  EXPECT_EQ(far_resize(moved, 0), 0);
  EXPECT_EQ(dos_block_paragraphs(moved), 0);
  (void)wall;
}

TEST_F(DosMemory, FarAllocZeroedClearsTheBlock) {
  uint16_t a = far_alloc(64);
  fill_block(a, 0, 0xAA, 64);
  far_release(a);
  uint16_t b = far_alloc_zeroed(4, 16);
  ASSERT_EQ(b, a);
  for (int i = 0; i < 64; i++) EXPECT_EQ(peek8(b, uint16_t(i)), 0);
  EXPECT_EQ(far_alloc(0), 0);
  EXPECT_EQ(far_alloc(0x100000), 0);  // more than DOS can give in one block
}

}  // namespace
}  // namespace qel
