// Copies between far addresses: as if through a buffer, each side wrapping
// inside its segment, whatever the count.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/memory.h"
#include "values/variable_access.h"

namespace qel {
namespace {

// The copy done the slow way: every byte read first, then every byte
// written in order, offsets wrapping at 64 KB.
std::vector<uint8_t> expected_target(uint16_t to_seg, uint16_t to_off, uint16_t from_seg, uint16_t from_off,
                                     uint32_t n) {
  std::vector<uint8_t> buffer(n);
  for (uint32_t i = 0; i < n; i++) buffer[i] = peek8(from_seg, uint16_t(from_off + i));
  std::vector<uint8_t> target(0x10000);
  for (uint32_t o = 0; o < 0x10000; o++) target[o] = peek8(to_seg, uint16_t(o));
  for (uint32_t i = 0; i < n; i++) target[uint16_t(to_off + i)] = buffer[i];
  return target;
}

void fill_pattern(uint16_t seg, uint8_t salt) {
  for (uint32_t o = 0; o < 0x10000; o++) poke8(seg, uint16_t(o), uint8_t(o * 7 + (o >> 8) + salt));
}

TEST(FarCopy, CountsBeyondOneSegmentWrapAsThroughABuffer) {
  struct Case {
    uint16_t to_seg, to_off, from_seg, from_off;
    uint32_t n;
  };
  const Case cases[] = {
      {0x3000, 0x0005, 0x2000, 0xFFF0, 0x10001},  // two segments, just over 64 KB
      {0x2000, 0x0002, 0x2000, 0x0000, 0x2FFFF},  // overlapping in one segment
      {0x2000, 0xFFFE, 0x2000, 0x0001, 0x50003},
  };
  for (const Case& c : cases) {
    clear_memory();
    fill_pattern(0x2000, 1);
    fill_pattern(0x3000, 99);
    std::vector<uint8_t> want = expected_target(c.to_seg, c.to_off, c.from_seg, c.from_off, c.n);
    copy_far(far_ptr(c.to_seg, c.to_off), far_ptr(c.from_seg, c.from_off), c.n);
    for (uint32_t o = 0; o < 0x10000; o++)
      ASSERT_EQ(peek8(c.to_seg, uint16_t(o)), want[o]) << "count " << c.n << " offset " << o;
  }
}

TEST(FarCopy, AHugeCountNeedsNoHugeBuffer) {
  clear_memory();
  fill_pattern(0x2000, 5);
  copy_far(far_ptr(0x2000, 2), far_ptr(0x2000, 0), 0xF7C00000u);  // about 4 GB: done at once
  SUCCEED();
}

}  // namespace
}  // namespace qel
