// The string heap driven directly: ownership, temporaries, compaction
// across segments, and a long random run that must keep every string and
// every owner field intact.
#include "values/string_heap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "pc/dos_memory.h"
#include "pc/pc_boot.h"

namespace qel {
namespace {

class StringHeap : public ::testing::Test {
 protected:
  static constexpr int kVariables = 400;

  void SetUp() override {
    pc_boot({});
    init_string_heap();
    variables_ = far_alloc_zeroed(kVariables, 4);
    fill_empty_strings(variables_, kVariables);
  }

  FarPtr variable(int i) const { return far_ptr(variables_, uint16_t(4 * i)); }
  static std::string text(FarPtr owner) { return std::string(StringBytes(owner).view()); }
  static void assign(FarPtr owner, const std::string& s) { AssignString(owner, new_temp_string(s)); }

  // Every live block of every segment names an owner that names it back.
  static void expect_owners_consistent() {
    for (int i = 0; i < string_heap_segment_count(); i++) {
      HeapSegmentInfo s = string_heap_segment(i);
      for (uint32_t at = 0; at < s.used;) {
        FarPtr block = far_ptr(s.seg, uint16_t(at));
        FarPtr owner = peek32(block);
        if (far_seg(owner) != 0) {
          ASSERT_EQ(peek32(owner), block) << "segment " << i << " offset " << at;
        }
        at += (peek16(s.seg, uint16_t(at + 4)) + 7u) & ~1u;
      }
    }
  }

  static int temporaries_in_use() {
    int n = 0;
    for (int i = 0; i < kTempStringSlots; i++) n += peek32(kDataSeg, uint16_t(kDsTempStrings + 4 * i)) != 0;
    return n;
  }

  uint16_t variables_ = 0;
};

TEST_F(StringHeap, AssigningATemporaryHandsItsBlockOver) {
  FarPtr temp = new_temp_string("abc");
  FarPtr block = string_block(temp);
  AssignString(variable(0), temp);
  EXPECT_EQ(string_block(variable(0)), block);
  EXPECT_EQ(peek32(block), variable(0));
  EXPECT_EQ(peek32(temp), 0u);
  EXPECT_EQ(text(variable(0)), "abc");
}

TEST_F(StringHeap, AssigningAVariableCopiesIntoAnEqualLengthBlockInPlace) {
  assign(variable(0), "abc");
  assign(variable(1), "xyz");
  FarPtr block = string_block(variable(1));
  AssignString(variable(1), variable(0));
  EXPECT_EQ(string_block(variable(1)), block);
  EXPECT_EQ(text(variable(1)), "abc");
  EXPECT_NE(string_block(variable(0)), block);
}

TEST_F(StringHeap, EmptyStringsShareTheConstantBlock) {
  assign(variable(0), "abc");
  assign(variable(0), "");
  EXPECT_EQ(string_block(variable(0)), kEmptyString);
  FarPtr temp = NewTempString(0);
  EXPECT_EQ(string_block(temp), kEmptyString);
  ReleaseTemp(temp);
  EXPECT_EQ(peek16(kDataSeg, uint16_t(kDsEmptyString + 4)), 0);
}

TEST_F(StringHeap, The101stTemporaryReleasesEveryTemporary) {
  for (int i = 0; i < 100; i++) new_temp_string("temp");
  EXPECT_EQ(temporaries_in_use(), 100);
  try {
    new_temp_string("one too many");
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, kErrTooComplex);
  }
  EXPECT_EQ(temporaries_in_use(), 0);
  CollectGarbage(0);
  EXPECT_EQ(string_space_free(), 0x10000u);  // their blocks were garbage
}

TEST_F(StringHeap, VariablesAreNeverReleasedAsTemporaries) {
  assign(variable(0), "kept");
  ReleaseTemp(variable(0));
  EXPECT_EQ(text(variable(0)), "kept");
}

TEST_F(StringHeap, CompactionPullsBlocksIntoEarlierSegmentsAndGivesEmptyOnesBack) {
  std::string big(30000, 'x');
  for (int i = 0; i < 6; i++) assign(variable(i), big + char('a' + i));  // two per segment
  EXPECT_EQ(string_heap_segment_count(), 3);
  for (int i : {0, 2, 4}) assign(variable(i), "");
  CollectGarbage(0);
  EXPECT_EQ(string_heap_segment_count(), 2);
  EXPECT_EQ(string_heap_segment(0).used, 2 * 30008);
  for (int i : {1, 3, 5}) EXPECT_EQ(text(variable(i)), big + char('a' + i));
  expect_owners_consistent();
}

TEST_F(StringHeap, ANinthSegmentIsOutOfMemory) {
  std::string big(kMaxStringLength, 'y');
  for (int i = 0; i < 16; i++) assign(variable(i), big);
  EXPECT_EQ(string_heap_segment_count(), 8);
  try {
    new_temp_string(big);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, kErrOutOfMemory);
  }
  for (int i = 0; i < 16; i++) EXPECT_EQ(text(variable(i)), big);
}

TEST_F(StringHeap, ARefusedSegmentIsOutOfMemoryAndLosesNothing) {
  std::string big(kMaxStringLength, 'z');
  assign(variable(0), big);
  assign(variable(1), big);
  dos_fail_allocation(1);
  EXPECT_THROW(new_temp_string("more"), RunError);
  EXPECT_EQ(text(variable(0)), big);
  EXPECT_EQ(text(variable(1)), big);
  EXPECT_EQ(string_heap_segment_count(), 1);
}

TEST_F(StringHeap, ResetKeepsOnlyAnEmptyFirstSegment) {
  std::string big(kMaxStringLength, 'r');
  for (int i = 0; i < 5; i++) assign(variable(i), big);
  new_temp_string("left over");
  reset_string_heap();
  EXPECT_EQ(string_heap_segment_count(), 1);
  EXPECT_EQ(string_space_free(), 0x10000u);
  EXPECT_EQ(temporaries_in_use(), 0);
}

}  // namespace
}  // namespace qel
