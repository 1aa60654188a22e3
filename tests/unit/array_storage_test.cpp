// Array storage taken from DOS: chunk layout, and nothing kept when an
// allocation is refused.
#include <gtest/gtest.h>

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "pc/dos_memory.h"
#include "pc/pc_boot.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {
namespace {

class ArrayStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_boot({});
    init_string_heap();
    // Four zeroed descriptors of 16 bytes each; descriptor(i) accepts 0 to 3.
    descriptors_ = far_alloc_zeroed(4, 16);
    // With a lower bound of 0, an upper bound of n gives n + 1 elements, which the byte counts
    // below rely on.
    array_lower_bound = 0;
  }
  FarPtr descriptor(int i) const { return far_ptr(descriptors_, uint16_t(16 * i)); }
  // Free paragraphs once neighbouring free blocks have merged.
  static uint32_t free_paragraphs() {
    dos_largest_free();
    return dos_free_paragraphs();
  }
  // For an array in chunks, the storage segment holds a table of 16-bit segments, one for each
  // chunk.
  uint16_t chunk(FarPtr d, int i) const { return peek16(array_storage(d), uint16_t(2 * i)); }

  uint16_t descriptors_ = 0;
};

TEST_F(ArrayStorage, OneBlockUpTo65535Bytes) {
  dimension_array_1(descriptor(0), kByteArray, 65534);  // 65535 bytes
  // A count of 0 marks a single block, where the storage segment is the data itself and not a
  // chunk table.
  EXPECT_EQ(array_chunks(descriptor(0)), 0);
  EXPECT_EQ(dos_block_paragraphs(array_storage(descriptor(0))), 4096);
}

TEST_F(ArrayStorage, ChunksOf64KBAndARemainder) {
  dimension_array_1(descriptor(0), kRealArray, 9999);  // 80000 bytes
  EXPECT_EQ(array_chunks(descriptor(0)), 2);
  EXPECT_EQ(dos_block_paragraphs(chunk(descriptor(0), 0)), 4096);
  EXPECT_EQ(dos_block_paragraphs(chunk(descriptor(0), 1)), (80000 - 65536 + 15) / 16);
  // Element 9000 starts at byte 72000; less the 65536 bytes of chunk 0, that is offset 6464 in
  // chunk 1.
  EXPECT_EQ(element_address(descriptor(0), kRealArray, 9000), far_ptr(chunk(descriptor(0), 1), 9000 * 8 - 65536));
}

TEST_F(ArrayStorage, AnExactMultipleOf64KBKeepsItsCountAndGetsAParagraph) {
  dimension_array_1(descriptor(0), kRealArray, 16383);  // 131072 bytes
  // 16384 elements of 8 bytes fill exactly two chunks, but the count is still 3 and the last chunk
  // gets the minimum of one paragraph.
  EXPECT_EQ(array_chunks(descriptor(0)), 3);
  EXPECT_EQ(dos_block_paragraphs(chunk(descriptor(0), 2)), 1);
  // Flags take one bit each: 524288 / 8 = 65536 bytes.
  dimension_array_1(descriptor(1), kFlagArray, 524287);  // 65536 bytes of flags
  EXPECT_EQ(array_chunks(descriptor(1)), 2);
  EXPECT_EQ(dos_block_paragraphs(chunk(descriptor(1), 1)), 1);
}

TEST_F(ArrayStorage, ARefusedChunkGivesEverythingBack) {
  uint32_t free_before = free_paragraphs();
  // 40001 elements of 4 bytes are 160004 bytes, hence three chunks and a table. Each of the four
  // allocations is refused in turn.
  for (uint32_t refused = 1; refused <= 4; refused++) {
    dos_fail_allocation(refused);
    try {
      dimension_array_1(descriptor(0), kIntArray, 40000);  // table and three chunks
      FAIL() << "no error when allocation " << refused << " is refused";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, kErrOutOfMemory);
    }
    // Turns the refusal off before the state is inspected and the next round begins.
    dos_fail_allocation(0);
    EXPECT_EQ(peek64(descriptor(0)), 0u);
    EXPECT_EQ(peek64(far_add(descriptor(0), 8)), 0u);
    EXPECT_EQ(free_paragraphs(), free_before) << "allocation " << refused;
  }
}

TEST_F(ArrayStorage, EraseGivesTheStorageAndTheStringsBack) {
  uint32_t free_before = free_paragraphs();
  dimension_array_1(descriptor(0), kStringArray, 20000);
  AssignString(element_address(descriptor(0), kStringArray, 19000), new_temp_string("kept until erased"));
  erase_array(descriptor(0), kStringArray);
  EXPECT_EQ(free_paragraphs(), free_before);
  // Erasing only lets go of the string; the collection is what makes its space free again.
  CollectGarbage(0);
  EXPECT_EQ(string_space_free(), 0x10000u);
}

}  // namespace
}  // namespace qel
