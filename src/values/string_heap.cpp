#include "values/string_heap.h"

#include <cstring>

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "values/variable_access.h"

namespace qel {

namespace {

constexpr int kMaxHeapSegments = 8;
constexpr uint32_t kHeapSegmentBytes = 0x10000;
constexpr uint16_t kSegmentLimit = 0xFFFF;  // a block must end at or below this offset
constexpr uint16_t kPullLimit = 0xF000;     // compaction fills a segment from later ones up to here

struct HeapSegment {
  uint16_t seg;
  uint16_t used;  // bytes in use; for the last segment, the fill offset
};

struct StringHeap {
  HeapSegment segments[kMaxHeapSegments];
  int count = 0;
  uint32_t collections = 0;
} heap;
KEPT_WITH_THE_RUN(heap);

constexpr uint16_t block_size(uint16_t length) { return uint16_t((length + 7u) & ~1u); }

// The block's owner field is cleared; the shared empty string and a null
// address are not blocks of the heap.
void release_block(FarPtr block) {
  if (block == kEmptyString || far_seg(block) == 0) return;
  poke32(block, 0);
}

// A new block owned by `owner` in the current segment; compacts first when
// it does not fit.  The characters are not written.
FarPtr allocate_block(FarPtr owner, uint16_t length) {
  check_string_length(length);
  uint16_t size = block_size(length);
  if (heap.count == 0 || uint32_t(heap.segments[heap.count - 1].used) + size > kSegmentLimit) CollectGarbage(size);
  HeapSegment& current = heap.segments[heap.count - 1];
  FarPtr block = far_ptr(current.seg, current.used);
  poke32(block, owner);
  poke16(far_add(block, 4), length);
  current.used = uint16_t(current.used + size);
  return block;
}

// Moves the live blocks of a segment down to its start, fixing their
// owners; free blocks are dropped.  Gives the new fill offset.
uint16_t compact_segment(const HeapSegment& s) {
  uint16_t fill = 0;
  for (uint32_t at = 0; at < s.used;) {
    uint16_t size = block_size(peek16(s.seg, uint16_t(at + 4)));
    if (size > s.used - at) break;  // a block overwritten by the program ends the walk
    FarPtr owner = peek32(s.seg, uint16_t(at));
    if (far_seg(owner) != 0) {
      if (fill != at) std::memmove(host_ptr(s.seg, fill), host_ptr(s.seg, uint16_t(at)), size);
      poke16(owner, fill);
      fill = uint16_t(fill + size);
    }
    at += size;
  }
  return fill;
}

// Moves live blocks of `from`, in order, to the end of segment `to` while
// its fill offset is at most kPullLimit and the next block fits; each
// moved block's old copy becomes free.  False when it had to stop.
bool pull_blocks(uint16_t to, uint16_t* fill, const HeapSegment& from) {
  for (uint32_t at = 0; at < from.used;) {
    uint16_t size = block_size(peek16(from.seg, uint16_t(at + 4)));
    if (size > from.used - at) break;
    FarPtr owner = peek32(from.seg, uint16_t(at));
    if (far_seg(owner) != 0) {
      if (*fill > kPullLimit || uint32_t(*fill) + size > kSegmentLimit) return false;
      std::memcpy(host_ptr(to, *fill), host_ptr(from.seg, uint16_t(at)), size);
      poke32(owner, far_ptr(to, *fill));
      poke16(from.seg, uint16_t(at + 2), 0);
      *fill = uint16_t(*fill + size);
    }
    at += size;
  }
  return true;
}

void add_segment() {
  uint16_t seg = heap.count < kMaxHeapSegments ? far_alloc(kHeapSegmentBytes) : 0;
  if (!seg) raise(kErrOutOfMemory);
  heap.segments[heap.count++] = HeapSegment{seg, 0};
}

FarPtr temp_slot(int i) { return far_ptr(kDataSeg, uint16_t(kDsTempStrings + 4 * i)); }

}  // namespace

StringBytes::StringBytes(FarPtr owner) {
  FarPtr chars = string_chars(owner);
  size_ = string_length(owner);
  if (uint32_t(far_off(chars)) + size_ <= 0x10000) {
    data_ = host_ptr(chars);
  } else {
    copy_.reset(new uint8_t[size_]);
    read_block(far_seg(chars), far_off(chars), copy_.get(), size_);
    data_ = copy_.get();
  }
}

void init_string_heap() {
  fill_block(kDataSeg, kDsEmptyString, 0, 6);
  fill_block(kDataSeg, kDsTempStrings, 0, 4 * kTempStringSlots);
  heap.count = 0;
  // Without a first segment the first allocation asks DOS again and
  // reports -8 inside the program.
  if (uint16_t seg = far_alloc(kHeapSegmentBytes)) heap.segments[heap.count++] = HeapSegment{seg, 0};
}

void reset_string_heap() {
  fill_block(kDataSeg, kDsTempStrings, 0, 4 * kTempStringSlots);
  while (heap.count > 1) far_release(heap.segments[--heap.count].seg);
  if (heap.count) heap.segments[0].used = 0;
}

FarPtr NewTempString(uint16_t length) {
  for (int i = 0; i < kTempStringSlots; i++) {
    FarPtr slot = temp_slot(i);
    if (peek32(slot) != 0) continue;
    poke32(slot, length ? allocate_block(slot, length) : kEmptyString);
    return slot;
  }
  raise(kErrTooComplex);
}

FarPtr new_temp_string(std::string_view bytes) {
  check_string_length(bytes.size());
  FarPtr s = NewTempString(uint16_t(bytes.size()));
  std::memcpy(string_buffer(s), bytes.data(), bytes.size());
  return s;
}

std::string pop_string_copy(size_t max) {
  FarPtr s = pop_far();
  std::string copy(StringBytes(s).view().substr(0, max));
  ReleaseTemp(s);
  return copy;
}

void ReleaseTemp(FarPtr owner) {
  if (!is_temporary(owner)) return;
  release_block(peek32(owner));
  poke32(owner, 0);
}

void release_all_temporaries() {
  for (int i = 0; i < kTempStringSlots; i++) {
    FarPtr slot = temp_slot(i);
    if (FarPtr block = peek32(slot)) {
      release_block(block);
      poke32(slot, 0);
    }
  }
}

void check_string_length(uint32_t length) {
  if (length > kMaxStringLength) raise(kErrStringTooLong);
}

void ResizeOwnedString(FarPtr owner, uint16_t length) {
  if (string_length(owner) == length) return;
  release_string(owner);
  if (length) poke32(owner, allocate_block(owner, length));
}

void AssignString(FarPtr target, FarPtr source) {
  if (source == target) return;
  if (is_temporary(source)) {
    FarPtr block = peek32(source);
    release_block(peek32(target));
    poke32(target, block);
    if (block != kEmptyString) poke32(block, target);
    poke32(source, 0);
    return;
  }
  copy_string(target, source);
}

void copy_string(FarPtr target, FarPtr source) {
  if (source == target) return;
  uint16_t length = string_length(source);
  ResizeOwnedString(target, length);
  copy_far(string_chars(target), string_chars(source), length);
}

void release_string(FarPtr owner) {
  release_block(peek32(owner));
  poke32(owner, kEmptyString);
}

void fill_empty_strings(uint16_t seg, uint32_t count) {
  if (!seg) return;
  for (uint32_t i = 0; i < count && i < 0x4000; i++) poke32(seg, uint16_t(4 * i), kEmptyString);
}

void swap_strings(FarPtr a, FarPtr b) {
  if (a == b) return;
  FarPtr block_a = peek32(a), block_b = peek32(b);
  poke32(a, block_b);
  poke32(b, block_a);
  set_string_owner(a);
  set_string_owner(b);
}

void set_string_owner(FarPtr owner) {
  FarPtr block = peek32(owner);
  if (block != kEmptyString && far_seg(block) != 0) poke32(block, owner);
}

void CollectGarbage(uint16_t request) {
  heap.collections++;
  for (int i = 0; i < heap.count;) {
    HeapSegment& s = heap.segments[i];
    uint16_t fill = compact_segment(s);
    for (int j = i + 1; j < heap.count && pull_blocks(s.seg, &fill, heap.segments[j]); j++) {
    }
    s.used = fill;
    if (i > 0 && fill == 0) {  // an emptied segment goes back; the last one takes its place
      far_release(s.seg);
      s = heap.segments[--heap.count];
      continue;
    }
    i++;
  }
  if (heap.count == 0 || uint32_t(heap.segments[heap.count - 1].used) + request > kSegmentLimit) add_segment();
}

uint32_t string_space_free() { return heap.count ? 0x10000u - heap.segments[heap.count - 1].used : 0; }

int string_heap_segment_count() { return heap.count; }
HeapSegmentInfo string_heap_segment(int index) {
  return HeapSegmentInfo{heap.segments[index].seg, heap.segments[index].used};
}
uint32_t string_heap_collections() { return heap.collections; }

}  // namespace qel
