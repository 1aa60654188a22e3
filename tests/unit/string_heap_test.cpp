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
#include "values/arrays.h"

namespace qel {
namespace {

// Far memory holds 400 four-byte owner fields that play the part of string variables. An owner
// holds the address of its block and the block starts with the address of its owner, so moving a
// block means updating both; the tests check that link as well as the text.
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
  // The temporary hands its block to the owner, so no temporary slot stays occupied after the
  // call.
  static void assign(FarPtr owner, const std::string& s) { AssignString(owner, new_temp_string(s)); }

  // Every live block of every segment names an owner that names it back.
  static void expect_owners_consistent() {
    for (int i = 0; i < string_heap_segment_count(); i++) {
      HeapSegmentInfo s = string_heap_segment(i);
      // Blocks lie one behind the other, so the walk depends on each stored length being right,
      // even in garbage blocks.
      for (uint32_t at = 0; at < s.used;) {
        FarPtr block = far_ptr(s.seg, uint16_t(at));
        FarPtr owner = peek32(block);
        // An owner with segment 0 marks a block that nobody holds, and there is no link to check.
        if (far_seg(owner) != 0) {
          ASSERT_EQ(peek32(owner), block) << "segment " << i << " offset " << at;
        }
        // A block is a 6-byte header, with the length at offset 4, and the text, rounded up to an
        // even size. Lengths 3 and 4 both take 10 bytes.
        at += (peek16(s.seg, uint16_t(at + 4)) + 7u) & ~1u;
      }
    }
  }

  static int temporaries_in_use() {
    int n = 0;
    // A slot in use holds a block address and a free one holds zero.
    for (int i = 0; i < kTempStringSlots; i++) n += peek32(kDataSeg, uint16_t(kDsTempStrings + 4 * i)) != 0;
    return n;
  }

  uint16_t variables_ = 0;
};

TEST_F(StringHeap, AssigningATemporaryHandsItsBlockOver) {
  FarPtr temp = new_temp_string("abc");
  FarPtr block = string_block(temp);
  AssignString(variable(0), temp);
  // The same block address shows that nothing was copied. Its owner field now names the variable,
  // and the temporary's slot is zero and free again.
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
  // Both strings have 3 characters, so the target keeps its block and receives the text. The
  // source must keep a block of its own, or a later change to one would reach the other.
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
  // The constant block is shared by the empty strings, so releasing one of them must leave its
  // length at 0.
  EXPECT_EQ(peek16(kDataSeg, uint16_t(kDsEmptyString + 4)), 0);
}

TEST_F(StringHeap, The101stTemporaryReleasesEveryTemporary) {
  // A hundred temporaries fill the slots. The next request raises the error and also frees the
  // slots, so the table is usable again afterwards.
  for (int i = 0; i < 100; i++) new_temp_string("temp");
  EXPECT_EQ(temporaries_in_use(), 100);
  try {
    new_temp_string("one too many");
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, kErrTooComplex);
  }
  EXPECT_EQ(temporaries_in_use(), 0);
  // Releasing a temporary leaves its block behind as garbage until a collection. After that the
  // whole first segment of 65536 bytes is free.
  CollectGarbage(0);
  EXPECT_EQ(string_space_free(), 0x10000u);  // their blocks were garbage
}

TEST_F(StringHeap, VariablesAreNeverReleasedAsTemporaries) {
  assign(variable(0), "kept");
  // ReleaseTemp is given an owner field outside the temporary slots and must leave its string
  // alone.
  ReleaseTemp(variable(0));
  EXPECT_EQ(text(variable(0)), "kept");
}

TEST_F(StringHeap, CompactionPullsBlocksIntoEarlierSegmentsAndGivesEmptyOnesBack) {
  std::string big(30000, 'x');
  // A string of 30001 characters takes 30008 bytes with its header and rounding. Two make 60016,
  // and a third does not fit into 65536, so six strings fill three segments.
  for (int i = 0; i < 6; i++) assign(variable(i), big + char('a' + i));  // two per segment
  EXPECT_EQ(string_heap_segment_count(), 3);
  // Empties the first string of each pair, which leaves one live block in each segment. Compaction
  // brings two of them together in segment 0 and the third into segment 1, so the last segment can
  // go.
  for (int i : {0, 2, 4}) assign(variable(i), "");
  CollectGarbage(0);
  EXPECT_EQ(string_heap_segment_count(), 2);
  EXPECT_EQ(string_heap_segment(0).used, 2 * 30008);
  for (int i : {1, 3, 5}) EXPECT_EQ(text(variable(i)), big + char('a' + i));
  expect_owners_consistent();
}

TEST_F(StringHeap, ANinthSegmentIsOutOfMemory) {
  std::string big(kMaxStringLength, 'y');
  // Two strings of the greatest length fill a segment, so sixteen take all eight. None of them is
  // garbage, so a collection could not make room for the next one.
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
  // The two long strings leave too little room in the first segment, so this small one needs a
  // second segment, and DOS has been told to refuse it.
  EXPECT_THROW(new_temp_string("more"), RunError);
  EXPECT_EQ(text(variable(0)), big);
  EXPECT_EQ(text(variable(1)), big);
  EXPECT_EQ(string_heap_segment_count(), 1);
}

TEST_F(StringHeap, ResetKeepsOnlyAnEmptyFirstSegment) {
  std::string big(kMaxStringLength, 'r');
  // Five of the longest strings need three segments, so the reset has to give back two as well as
  // clear the first.
  for (int i = 0; i < 5; i++) assign(variable(i), big);
  new_temp_string("left over");
  reset_string_heap();
  EXPECT_EQ(string_heap_segment_count(), 1);
  EXPECT_EQ(string_space_free(), 0x10000u);
  EXPECT_EQ(temporaries_in_use(), 0);
}

// Keeps building and dropping strings of random lengths in variables,
// string array elements and temporaries until the heap has compacted many
// times, grown to several segments and shrunk again; every live string
// must read its value and every block must name its owner throughout.
TEST_F(StringHeap, StressOfBuildingAndDroppingStrings) {
  // The fixed seed repeats the same run every time, and the limits checked at the end rely on
  // that. Numbers are cut down with a plain remainder because library distributions may differ
  // between platforms.
  std::mt19937 random(20240611);
  auto below = [&](uint32_t n) { return uint32_t(random() % n); };
  uint16_t descriptors = far_alloc_zeroed(1, 16);
  FarPtr array = far_ptr(descriptors, 0);
  constexpr uint32_t kElements = 3000;
  dimension_array_1(array, kStringArray, kElements - 1);

  std::map<FarPtr, std::string> expected;  // owner location -> its string (absent: empty)
  std::vector<std::pair<FarPtr, std::string>> temporaries;
  // Counts the text of owners and temporaries, without headers, and steers when a round ends.
  size_t live_bytes = 0;
  auto owner = [&]() {
    // Two picks in three are array elements and one is a variable, so both kinds of owner take
    // part.
    return below(3) ? element_address(array, kStringArray, below(kElements)) : variable(int(below(kVariables)));
  };
  auto set_expected = [&](FarPtr o, const std::string& value) {
    // Looking up an absent owner adds an empty entry, which counts as 0 bytes. Empty values are
    // erased again, so the map holds just owners with text, as the copy and emptying actions
    // expect.
    live_bytes -= expected[o].size();
    live_bytes += value.size();
    if (value.empty()) expected.erase(o);
    else expected[o] = value;
  };
  auto random_text = [&](bool grow) {
    // One string in ten is long: 1000 to 32760 characters while growing, 1000 to 4999 while
    // shrinking. The others have 0 to 119.
    uint32_t length = below(10) == 0 ? 1000 + below(grow ? 31761 : 4000) : below(120);
    std::string text(length, ' ');
    for (char& c : text) c = char('a' + below(26));
    return text;
  };
  auto check_everything = [&]() {
    auto reads = [](FarPtr o, const std::string& value) {
      std::string actual = text(o);
      return actual == value ? ::testing::AssertionSuccess()
                             : ::testing::AssertionFailure() << "owner " << std::hex << o << std::dec << " holds "
                                                             << actual.size() << " characters, not the "
                                                             << value.size() << " expected";
    };
    // A failed ASSERT leaves just this lambda, so the calls inside the loop are wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    for (auto& [o, value] : expected) ASSERT_TRUE(reads(o, value));
    for (auto& [t, value] : temporaries) ASSERT_TRUE(reads(t, value));
    expect_owners_consistent();
  };

  int most_segments = 0, fewest_after_shrinking = 8;
  for (int round = 0; round < 10; round++) {
    bool grow = round % 2 == 0;
    // Chances in percent of: a new temporary, a temporary handed to an
    // owner, an owner copied to another, a temporary dropped, an owner
    // emptied, two owners exchanged; the rest compacts.
    const int chances[2][6] = {{30, 25, 10, 10, 10, 14}, {10, 10, 2, 10, 60, 7}};
    for (int step = 0; step < 20000; step++) {
      // Even rounds run until more than 330000 bytes are live and odd rounds until fewer than
      // 30000 are; the step count bounds both.
      if (grow ? live_bytes > 330000 : live_bytes < 30000) break;
      int action = 0;
      // Takes the chances off the roll until it falls inside one. While growing, a roll of 60
      // becomes 30, then 5, which is below 10 and picks action 2. Both rows add up to 99, so a
      // roll of 99 picks action 6, the collection.
      for (int roll = int(below(100)); action < 6 && roll >= chances[!grow][action]; action++)
        roll -= chances[!grow][action];
      // Stays below the 100 slots, since one temporary too many would release the others and end
      // the run with an error.
      if (action == 0 && temporaries.size() < 90) {
        std::string t = random_text(grow);
        temporaries.emplace_back(new_temp_string(t), t);
        live_bytes += t.size();
      } else if (action == 1 && !temporaries.empty()) {
        size_t i = below(uint32_t(temporaries.size()));
        FarPtr o = owner();
        AssignString(o, temporaries[i].first);
        // The bytes leave the temporary here and are added to the owner by set_expected, so the
        // total counts them once.
        live_bytes -= temporaries[i].second.size();
        set_expected(o, temporaries[i].second);
        temporaries.erase(temporaries.begin() + long(i));
      } else if (action == 2 && !expected.empty()) {
        auto from = std::next(expected.begin(), below(uint32_t(expected.size())));
        FarPtr to = owner();
        std::string value = from->second;
        AssignString(to, from->first);
        set_expected(to, value);
      } else if (action == 3 && !temporaries.empty()) {
        size_t i = below(uint32_t(temporaries.size()));
        ReleaseTemp(temporaries[i].first);
        live_bytes -= temporaries[i].second.size();
        temporaries.erase(temporaries.begin() + long(i));
      } else if (action == 4 && !expected.empty()) {
        auto victim = std::next(expected.begin(), below(uint32_t(expected.size())));
        release_string(victim->first);
        set_expected(victim->first, "");
      } else if (action == 5) {
        FarPtr a = owner(), b = owner();
        swap_strings(a, b);
        // Both values are read before either is stored. If a and b are the same owner, it simply
        // keeps its string.
        std::string va = expected.count(a) ? expected[a] : "", vb = expected.count(b) ? expected[b] : "";
        set_expected(a, vb);
        set_expected(b, va);
      } else if (action == 6) {
        CollectGarbage(0);
      }
      most_segments = std::max(most_segments, string_heap_segment_count());
      if (step % 1000 == 0) {
        ASSERT_NO_FATAL_FAILURE(check_everything());
      }
    }
    if (!grow) {  // what was dropped is given back once the heap compacts
      CollectGarbage(0);
      fewest_after_shrinking = std::min(fewest_after_shrinking, string_heap_segment_count());
    }
    ASSERT_NO_FATAL_FAILURE(check_everything());
  }
  // 330000 bytes of text exceed five segments of 65536, which hold 327680. Below 30000 bytes, even
  // 3490 strings with up to 7 bytes of header and padding each fit into one segment.
  EXPECT_GE(most_segments, 5);
  EXPECT_EQ(fewest_after_shrinking, 1);
  EXPECT_GE(string_heap_collections(), 80u);

  // Erasing the array releases its strings; the variables keep theirs.
  for (auto& [t, value] : temporaries) ReleaseTemp(t);
  temporaries.clear();
  erase_array(array, kStringArray);
  // Array elements lie outside the segment of the variables, so their entries are dropped from the
  // map and the check that follows expects just the variables' strings.
  for (auto it = expected.begin(); it != expected.end();)
    it = far_seg(it->first) == variables_ ? std::next(it) : expected.erase(it);
  CollectGarbage(0);
  check_everything();
}

}  // namespace
}  // namespace qel
