// Arrays: 16-byte descriptors in tables G to L, elements in DOS memory in
// one block of up to 65535 bytes or, beyond, in 64 KB chunks listed in a
// chunk table.
//
// Descriptor:
//   +0   number of dimensions (0: not dimensioned; the word at +0 is 0)
//   +1   0 for one block, else the number of chunks (high word of the size + 1)
//   +2   one dimension: the element count (32 bits); several: the extent of
//        dimension k as a word at +2k (k = 1 ... 6)
//   +14  segment of the element block, or of the chunk table
//
// The first subscript varies fastest; the global lower bound is taken off
// every subscript and every bound.  An array reference on the value stack
// is the descriptor's far address with the element type code in byte 4.
#pragma once

#include <cstdint>
#include <cstring>

#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "pc/memory.h"
#include "startup/program_file.h"
#include "values/variable_access.h"

namespace qel {

// Element type codes, in the order of tables G to L.
enum ArrayType : uint8_t { kRealArray, kIntArray, kFlagArray, kWordArray, kByteArray, kStringArray };
constexpr int kArrayTypes = 6;
constexpr int array_table(ArrayType t) { return int(TABLE_G) + int(t); }
// Bytes per element (flags take one bit).
constexpr uint8_t kElementBytes[kArrayTypes] = {8, 4, 0, 2, 1, 4};
constexpr int kMaxDimensions = 6;

// The global lower bound (OP_SET_LOWER_BOUND), 0 after start-up and clearing.
extern int16_t array_lower_bound;

// ---- Descriptor fields ----
constexpr int kDescriptorSize = 16;
inline uint8_t array_dimensions(FarPtr d) { return peek8(d); }
inline uint8_t array_chunks(FarPtr d) { return peek8(far_add(d, 1)); }
inline uint32_t array_count_1d(FarPtr d) { return peek32(far_add(d, 2)); }
inline uint16_t array_extent(FarPtr d, int k) { return peek16(far_add(d, 2 * k)); }
inline uint16_t array_storage(FarPtr d) { return peek16(far_add(d, 14)); }
// Total number of elements (0 when not dimensioned).
uint32_t array_element_count(FarPtr d);
// The element count, but never more elements than the storage the
// descriptor names can hold: a count a program wrote over a descriptor
// cannot make a loop over the elements run on beyond it.
uint32_t array_elements_held(FarPtr d, ArrayType t);
// Bytes of storage for `count` elements.
constexpr uint64_t array_storage_bytes(ArrayType t, uint64_t count) {
  return t == kFlagArray ? (count + 7) / 8 : count * kElementBytes[t];
}

// The fields the element opcodes use, read at once through a memory policy
// (machine/hot_memory.h): the full accessors, or a hot handler's inline
// view once it has checked that the descriptor does not run past its
// segment's end.
struct DescriptorFields {
  uint8_t dimensions, chunks;
  uint32_t count_1d;
  uint16_t storage;
};
template <class Mem = Full>
inline DescriptorFields descriptor_fields(Far d) {
  if constexpr (Mem::inline_form) {
    const uint8_t* p = Mem::view(d, kDescriptorSize);
    DescriptorFields f{p[0], p[1], 0, 0};
    std::memcpy(&f.count_1d, p + 2, 4);
    std::memcpy(&f.storage, p + 14, 2);
    return f;
  } else {
    return {array_dimensions(d), array_chunks(d), array_count_1d(d), array_storage(d)};
  }
}

// The descriptor named by the operand word of the instruction.
inline FarPtr array_operand(ArrayType t) { return far_ptr(table_seg(array_table(t)), fetch_word()); }
inline Far array_operand(HotRegs& r, ArrayType t) { return Far(table_seg(array_table(t)), r.fetch_word()); }

// Array references in a slot.
inline FarPtr array_ref_descriptor(const uint8_t* s) { return slot_far(s); }
inline uint8_t array_ref_type(const uint8_t* s) { return s[4]; }
inline bool is_null_array_ref(const uint8_t* s) { return far_seg(slot_far(s)) == 0; }

// ---- Elements ----

// Far address of the byte holding element number e (flags: e / 8; the bit
// is e % 8).  The element number must be below the element count.  (A
// chunk-table entry is at an even offset, so it never runs past the end.)
template <class Mem = Full>
inline Far element_address(const DescriptorFields& f, ArrayType t, uint32_t e) {
  uint64_t byte = t == kFlagArray ? e >> 3 : uint64_t(e) * kElementBytes[t];
  uint16_t seg = f.storage;
  if (f.chunks) {
    uint16_t entry = uint16_t(2 * (byte >> 16));
    if constexpr (Mem::inline_form) std::memcpy(&seg, memory + linear(seg, entry), 2);  // a read: never out of reach
    else seg = Mem::peek16(seg, entry);
  }
  return Far(seg, uint16_t(byte));
}
inline FarPtr element_address(FarPtr d, ArrayType t, uint32_t e) {
  return element_address(descriptor_fields(d), t, e);
}

// Element number of one subscript: error 8 unless the array has one
// dimension, 9 when the subscript is out of range.
[[noreturn]] void raise_subscript_error(FarPtr d);
inline uint32_t element_number_1(const DescriptorFields& f, FarPtr d, int32_t subscript) {
  uint32_t e = uint32_t(subscript - array_lower_bound);
  if (f.dimensions != 1 || e >= f.count_1d) raise_subscript_error(d);
  return e;
}
inline uint32_t element_number_1(FarPtr d, int32_t subscript) {
  return element_number_1(descriptor_fields(d), d, subscript);
}
// Element number of n subscripts on the value stack, the first deepest
// and the last in the slot at data-segment offset `last`: 8 for an array
// not dimensioned, 11 for another number of dimensions, 9 for a subscript
// out of range.
uint32_t element_number_n(FarPtr d, int n, uint16_t last);

// Flag elements: bit e % 8 of the byte at element_address.
inline uint8_t flag_mask(uint32_t e) { return uint8_t(1u << (e & 7)); }
inline bool load_flag_element(FarPtr d, uint32_t e) { return peek8(element_address(d, kFlagArray, e)) & flag_mask(e); }
void store_flag_element(FarPtr d, uint32_t e, bool value);

// ---- Dimensioning and erasing ----

// One bound: count = bound + 1 - lower bound.  7 if dimensioned, -8 when
// the count is 0 or less or the storage cannot be had.
void dimension_array_1(FarPtr d, ArrayType t, int32_t bound);
// n bounds, the first at bounds[0]: each extent 1 ... 65535 (else 10).
void dimension_array_n(FarPtr d, ArrayType t, int n, const int32_t* bounds);
// Dimensions the array with the shape of another descriptor (its
// dimension count with the element count or the extents, as they lie in
// bytes 0 to 13): 7 if dimensioned, -8 when the storage cannot be had.
// The shape must have 1 to 6 dimensions and no extent or count of 0.
void dimension_array_like(FarPtr d, ArrayType t, const uint8_t shape[kDescriptorSize]);
// Releases the storage (and a string array's strings) and clears the
// descriptor; an array not dimensioned is left alone.
void erase_array(FarPtr d, ArrayType t);
// Erases every array of tables G to L (clearing variables).
void erase_all_arrays();

// Checks that the array has one dimension in one block: `not_one_dim`
// for another number of dimensions or none, `chunked` for chunks.
void require_one_block(FarPtr d, int not_one_dim, int chunked);

}  // namespace qel
