// Array storage: dimensioning into one block or 64 KB chunks, erasing, and
// the subscript checks.
#include <algorithm>

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/run_time_state.h"
#include "startup/symbol_tables.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {

int16_t array_lower_bound = 0;
KEPT_WITH_THE_RUN(array_lower_bound);

namespace {

constexpr uint32_t kChunkBytes = 0x10000;
constexpr int kMaxChunks = 255;  // the chunk count is a byte

// An all-zero descriptor reads as not dimensioned, which is what require_undimensioned and
// erase_array test.
void clear_descriptor(FarPtr d) { fill_block(far_seg(d), far_off(d), 0, 16); }

// Gives back the chunks listed in a chunk table and the table itself.
void release_chunks(uint16_t table, int chunks) {
  for (int i = 0; i < chunks; i++) far_release(peek16(table, uint16_t(2 * i)));
  far_release(table);
}

// Zero-filled storage for `bytes` in the descriptor; string arrays get
// the empty string in every element.  All or nothing: -8 when any block
// is refused.
void allocate_storage(FarPtr d, ArrayType t, uint64_t count) {
  uint64_t bytes = array_storage_bytes(t, count);
  uint16_t seg = 0;
  int chunks = 0;
  // Offsets are 16 bits, so larger arrays are split: 160000 bytes make 160000 >> 16 = 2, plus 1,
  // so 3 chunks.
  if (bytes <= 0xFFFF) {
    seg = far_alloc_zeroed(uint32_t(bytes), 1);
  } else if ((bytes >> 16) + 1 <= kMaxChunks) {
    chunks = int(bytes >> 16) + 1;
    seg = far_alloc_zeroed(uint32_t(chunks), 2);
    for (int i = 0; seg && i < chunks; i++) {
      // A size that is a multiple of 64 KB keeps its count; its last chunk gets a paragraph.
      uint32_t size = i < chunks - 1 ? kChunkBytes : std::max<uint32_t>(uint32_t(bytes & 0xFFFF), 16);
      uint16_t chunk = far_alloc_zeroed(size, 1);
      if (!chunk) {
        // Only the i chunks already entered in the table are given back, together with the table;
        // clearing seg then ends the loop and leads to the error below.
        release_chunks(seg, i);
        seg = 0;
      } else {
        poke16(seg, uint16_t(2 * i), chunk);
      }
    }
  }
  if (!seg) {
    // The callers have already written the dimensions, so these must go before the error is
    // raised, or the array would look dimensioned without storage.
    clear_descriptor(d);
    raise(kErrOutOfMemory);
  }
  poke8(far_add(d, 1), uint8_t(chunks));
  poke16(far_add(d, 14), seg);
  if (t == kStringArray) {
    // A chunk holds 16384 string elements of 4 bytes, so 40000 strings are filled as 16384, 16384
    // and 7232. A single block takes one pass.
    for (uint64_t done = 0; done < count; done += kChunkBytes / 4)
      fill_empty_strings(chunks ? peek16(seg, uint16_t(2 * (done / (kChunkBytes / 4)))) : seg,
                         uint32_t(std::min<uint64_t>(count - done, kChunkBytes / 4)));
  }
}

void require_undimensioned(FarPtr d) {
  if (peek16(d) != 0) raise(kErrRedimension);
}

}  // namespace

uint32_t array_element_count(FarPtr d) {
  int dims = array_dimensions(d);
  if (dims <= 1) return dims ? array_count_1d(d) : 0;
  uint32_t count = 1;
  // The second limit keeps the extents read within the descriptor's six words, whatever the
  // dimension byte says.
  for (int k = 1; k <= dims && k <= kMaxDimensions; k++) count *= array_extent(d, k);
  return count;
}

uint32_t array_elements_held(FarPtr d, ArrayType t) {
  // One block counts as a full 64 KB, the reach of a 16-bit offset, since its exact size is not in
  // the descriptor.
  uint64_t bytes = array_chunks(d) ? uint64_t(array_chunks(d)) << 16 : 0x10000;
  uint64_t fit = t == kFlagArray ? bytes * 8 : bytes / kElementBytes[t];
  return uint32_t(std::min<uint64_t>(array_element_count(d), fit));
}

void raise_subscript_error(FarPtr d) { raise(array_dimensions(d) != 1 ? kErrNotOneDimension : kErrIndexTooBig); }

uint32_t element_number_n(FarPtr d, int n, uint16_t last) {
  int dims = array_dimensions(d);
  if (dims == 0) raise(kErrNotOneDimension);
  if (dims != n) raise(kErrDimensionCount);
  // Slots are 8 bytes apart and the last subscript is uppermost, so earlier ones lie at lower
  // offsets.
  auto subscript = [&](int below_last) { return slot_int(ds_ptr(uint16_t(last - 8 * below_last))); };
  if (n == 1) return element_number_1(d, subscript(0));
  uint32_t e = 0;
  for (int k = n; k >= 1; k--) {  // i1 + e1 * (i2 + e2 * (...)), from the last dimension
    // As an unsigned number, a subscript under the lower bound becomes huge, so the one comparison
    // with the extent catches both ends.
    uint32_t i = uint32_t(subscript(n - k) - array_lower_bound);
    uint16_t extent = array_extent(d, k);
    if (i >= extent) raise(kErrIndexTooBig);
    // With extents 3 and 4, lower bound 0 and subscripts (2, 1), e is first 1, then 2 + 3 * 1 = 5.
    e = i + extent * e;
  }
  return e;
}

void store_flag_element(FarPtr d, uint32_t e, bool value) {
  FarPtr at = element_address(d, kFlagArray, e);
  uint8_t b = peek8(at);
  // The other seven flags share this byte and must keep their values.
  poke8(at, value ? b | flag_mask(e) : b & ~flag_mask(e));
}

void dimension_array_1(FarPtr d, ArrayType t, int32_t bound) {
  require_undimensioned(d);
  // Computed in 64 bits so that extreme bounds cannot overflow; bound 10 with lower bound 1 gives
  // 10 elements.
  int64_t count = int64_t(bound) + 1 - array_lower_bound;
  if (count <= 0 || count > INT32_MAX) raise(kErrOutOfMemory);
  poke8(d, 1);
  poke32(far_add(d, 2), uint32_t(count));
  allocate_storage(d, t, uint64_t(count));
}

void dimension_array_n(FarPtr d, ArrayType t, int n, const int32_t* bounds) {
  require_undimensioned(d);
  if (n < 1 || n > kMaxDimensions) raise(kErrDimensionCount);
  // Extents are collected here first, so a bad bound raises its error with the descriptor still
  // untouched.
  uint16_t extents[kMaxDimensions];
  uint64_t count = 1;
  for (int k = 0; k < n; k++) {
    int64_t extent = int64_t(bounds[k]) - array_lower_bound + 1;
    if (extent < 1 || extent > 0xFFFF || bounds[k] >= 0x10000) raise(kErrDimTooBig);
    extents[k] = uint16_t(extent);
    count *= uint64_t(extent);
  }
  if (count > INT32_MAX) raise(kErrOutOfMemory);
  poke8(d, uint8_t(n));
  // A single dimension is kept as a 32-bit count, the form array_count_1d reads, not as an extent
  // word.
  if (n == 1) {
    poke32(far_add(d, 2), uint32_t(count));
  } else {
    for (int k = 0; k < n; k++) poke16(far_add(d, 2 * (k + 1)), extents[k]);
  }
  allocate_storage(d, t, count);
}

void dimension_array_like(FarPtr d, ArrayType t, const uint8_t shape[kDescriptorSize]) {
  require_undimensioned(d);
  clear_descriptor(d);
  poke8(d, shape[0]);
  // Copies just the count or the extents; the shape's chunk count and storage segment belong to
  // the other array and stay out.
  write_block(far_seg(d), uint16_t(far_off(d) + 2), shape + 2, shape[0] == 1 ? 4 : 2 * size_t(shape[0]));
  allocate_storage(d, t, array_element_count(d));
}

void erase_array(FarPtr d, ArrayType t) {
  if (peek16(d) == 0) return;
  if (t == kStringArray) {
    // The strings go first, because their owner locations are inside the storage released below.
    uint32_t count = array_elements_held(d, t);
    for (uint32_t e = 0; e < count; e++) release_string(element_address(d, t, e));
  }
  if (array_chunks(d)) release_chunks(array_storage(d), array_chunks(d));
  else far_release(array_storage(d));
  clear_descriptor(d);
}

void erase_all_arrays() {
  for (int t = 0; t < kArrayTypes; t++) {
    const SymbolTable& table = symbol_tables[array_table(ArrayType(t))];
    // A table without a segment has no descriptors to visit.
    if (!table.seg) continue;
    for (uint32_t i = 0; i < table.current_count; i++) erase_array(far_ptr(table.seg, uint16_t(16 * i)), ArrayType(t));
  }
}

void require_one_block(FarPtr d, int not_one_dim, int chunked) {
  // An array not dimensioned fails here, before its chunk count is looked at.
  if (array_dimensions(d) != 1) raise(not_one_dim);
  if (array_chunks(d)) raise(chunked);
}

}  // namespace qel
