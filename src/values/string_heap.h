// String storage: a compacting heap of up to eight 64 KB segments from DOS.
//
// Every string has exactly one owner location: 4 bytes (a string variable,
// an array element, a local in a frame, or one of the 100 temporary slots
// in the data segment) holding the far address of its block.  A block is
//
//   +0  owner location (offset word, segment word; segment 0 = free block)
//   +4  length word, 0 ... 32760
//   +6  the characters, no terminator; the block is (length + 7) & ~1 bytes
//
// and compaction moves blocks and rewrites their owners.  All empty strings
// share one constant block outside the heap (`kEmptyString`).
//
// A string value on the value stack is the far address of its owner
// location.  An opcode that consumes a string value releases it with
// `ReleaseTemp` once it has read it; results are new temporaries.
//
// Nothing here hands out a host pointer that survives an allocation: any
// routine that may allocate (NewTempString, new_temp_string,
// ResizeOwnedString, AssignString, CollectGarbage) can move every block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "machine/data_segment.h"
#include "pc/memory.h"

namespace qel {

constexpr FarPtr kEmptyString = far_ptr(kDataSeg, kDsEmptyString);
constexpr uint16_t kMaxStringLength = 32760;

// ---- Life of the heap ----

// Start-up: the constant empty string, no temporaries, the first segment.
void init_string_heap();
// Clearing variables: every temporary is forgotten, all segments but the
// first go back to DOS and the first is empty.
void reset_string_heap();

// ---- Reading a string value ----

inline FarPtr string_block(FarPtr owner) { return peek32(owner); }
inline uint16_t string_length(FarPtr owner) {
  FarPtr block = string_block(owner);
  return peek16(far_seg(block), uint16_t(far_off(block) + 4));
}
// Far address of the first character.
inline FarPtr string_chars(FarPtr owner) {
  FarPtr block = string_block(owner);
  return far_ptr(far_seg(block), uint16_t(far_off(block) + 6));
}

// The characters of a string value, readable on the host until the next
// string allocation.
class StringBytes {
 public:
  explicit StringBytes(FarPtr owner);
  const uint8_t* data() const { return data_; }
  uint16_t size() const { return size_; }
  std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  const uint8_t* data_;
  uint16_t size_;
  std::unique_ptr<uint8_t[]> copy_;  // only for a block that would wrap its segment
};

// Host pointer to the characters of a block just allocated for `owner`
// (NewTempString, ResizeOwnedString), for filling it in.  Heap blocks never
// cross the end of their segment.
inline uint8_t* string_buffer(FarPtr owner) { return host_ptr(string_chars(owner)); }

// ---- Temporaries ----

// The owner location lies among the temporary slots.
inline bool is_temporary(FarPtr owner) {
  return far_seg(owner) == kDataSeg && uint16_t(far_off(owner) - kDsTempStrings) < 4 * kTempStringSlots;
}
// A free temporary slot owning a new block of `length` characters (the
// empty string for 0), characters not yet written.  Error 13 above 32760
// characters, 14 when all 100 slots are in use, -8 when the heap is full.
FarPtr NewTempString(uint16_t length);
// A new temporary holding a copy of the bytes (error 13 above 32760).
FarPtr new_temp_string(std::string_view bytes);
// Releases a string value if it is a temporary: its block becomes garbage
// and the slot is free again.  Variables are left alone.
void ReleaseTemp(FarPtr owner);
// Pops the string on top of the value stack and gives a host copy of its
// first `max` characters, releasing it.
std::string pop_string_copy(size_t max = SIZE_MAX);
// Releases every temporary (error 14 and every trapped error do this;
// the value stack that named them is emptied with them).
void release_all_temporaries();

// ---- Owners ----

// Error 13 for a result longer than 32760 characters.
void check_string_length(uint32_t length);
// Gives the owner a fresh block of `length` characters (the empty string
// for 0) unless it already has that length; the old block becomes
// garbage.  The caller writes the characters.
void ResizeOwnedString(FarPtr owner, uint16_t length);
// target := source by the assignment rule: a temporary source hands its
// block over, any other source is copied (into the target's own block
// when the lengths are equal).
void AssignString(FarPtr target, FarPtr source);
// target := a copy of source, whatever the source is (a temporary source
// keeps its block and stays to be released by the caller).
void copy_string(FarPtr target, FarPtr source);
// Gives up the owner's block (it becomes garbage) and makes it the empty
// string.
void release_string(FarPtr owner);
// Makes `count` owner locations from seg:0000 on the empty string, without
// releasing what they held.
void fill_empty_strings(uint16_t seg, uint32_t count);
// Exchanges the strings of two owner locations without copying.
void swap_strings(FarPtr a, FarPtr b);
// A block moved by a routine other than compaction (an array element
// moved to another place) learns its new owner location.
void set_string_owner(FarPtr owner);

// ---- Compaction ----

// Compacts the heap, pulling blocks into earlier segments and giving
// emptied ones back to DOS; then makes sure `request` bytes fit in the
// last segment, adding one if needed (-8 with eight in use or when DOS
// refuses).
void CollectGarbage(uint16_t request);
// 65536 minus the fill offset of the current segment.
uint32_t string_space_free();

// ---- Inspection (tests) ----
struct HeapSegmentInfo {
  uint16_t seg;
  uint16_t used;
};
int string_heap_segment_count();
HeapSegmentInfo string_heap_segment(int index);
// Compaction passes since start-up.
uint32_t string_heap_collections();

}  // namespace qel
