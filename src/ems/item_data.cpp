/*
 * Turns what an operand names into a run of bytes and back, through a sink or source supplied by
 * the caller. A push calls item_data_size, which checks the operand and fixes the size, then
 * write_item_data, and finish_push once everything is stored. A restore goes through
 * restore_item_data, which trusts the operand's type, so check_item_type has to come first. Sizes
 * and lengths found in stored data are compared with what the type requires before a variable,
 * string or array is changed.
 */
#include "ems/item_data.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "machine/errors.h"
#include "machine/machine.h"
#include "pc/memory.h"
#include "screen/bit_images.h"
#include "screen/image_bands.h"
#include "screen/screen_state.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {

// Indexed by ItemType, so the order must follow the enum.
const char* const kItemTags[kItemTypes] = {"$FV", "$IV", "$CV", "$WV", "$BV", "$SV", "$FA",
                                           "$IA", "$CA", "$WA", "$BA", "$SA", "$MM", "$GP"};

namespace {

// Indexed by the item type, from kItemReal to kItemByte.
constexpr uint8_t kVariableBytes[] = {8, 4, 1, 2, 1};
constexpr size_t kCopyChunk = 4096;
constexpr uint32_t kBytesAnInstruction = 64;  // for the fuzzing build's budget

bool is_variable(int t) { return t >= kItemReal && t <= kItemByte; }
bool is_array(int t) { return t >= kItemRealArray && t <= kItemStringArray; }
// Works only while the array item types stand in the same order as the ArrayType values.
ArrayType array_type_of(int t) { return ArrayType(t - kItemRealArray); }

FarPtr operand_address(const ItemOperand& item) { return FarPtr(item.slot); }
// The upper half of the slot depends on the type: an array reference has its array type in the
// lowest byte there, a block its 32-bit length.
uint8_t operand_array_type(const ItemOperand& item) { return uint8_t(item.slot >> 32); }
uint32_t operand_length(const ItemOperand& item) { return uint32_t(item.slot >> 32); }

uint32_t padded(uint32_t n) { return n + (n & 1); }

uint16_t source_word(ItemSource& in, uint32_t at) {
  uint8_t b[2];
  in.get(at, b, 2);
  return uint16_t(b[0] | b[1] << 8);
}

// Runs f(seg, off, n, done) over an array's storage, a 64 KB chunk at a time.
template <class F>
void for_each_storage_run(FarPtr d, uint64_t bytes, F f) {
  uint16_t storage = array_storage(d);
  bool chunked = array_chunks(d) != 0;
  for (uint64_t done = 0; done < bytes;) {
    // For a chunked array the storage segment holds a table of segment words, one per 64 KB: at
    // done = 0x10000 the word at offset 2 is used.
    uint16_t seg = chunked ? peek16(storage, uint16_t(2 * (done >> 16))) : storage;
    uint16_t off = uint16_t(done);
    // No run crosses the end of a segment: 150000 bytes come as 65536, 65536 and 18928.
    uint32_t n = uint32_t(std::min<uint64_t>(bytes - done, 0x10000 - off));
    f(seg, off, n, done);
    done += n;
  }
}

void put_far(ItemSink& out, uint16_t seg, uint16_t off, uint32_t n) {
  uint8_t buf[kCopyChunk];
  for (uint32_t done = 0; done < n;) {
    size_t m = std::min<size_t>(n - done, sizeof buf);
    read_block(seg, uint16_t(off + done), buf, m);
    out.put(buf, m);
    done += uint32_t(m);
  }
}

// A string's length word and characters, padded to an even length.
void put_string(ItemSink& out, FarPtr owner) {
  StringBytes s(owner);
  uint8_t length[2] = {uint8_t(s.size()), uint8_t(s.size() >> 8)};
  out.put(length, 2);
  out.put(s.data(), s.size());
  if (s.size() & 1) out.put("", 1);
}

// The string stored at `at` becomes the owner's; gives the offset after it.
uint32_t get_string(ItemSource& in, uint32_t at, FarPtr owner) {
  uint16_t length = source_word(in, at);
  // The string gets its new length first, so that string_buffer then gives room for all the
  // characters.
  ResizeOwnedString(owner, length);
  if (length) in.get(at + 2, string_buffer(owner), length);
  // A string of 5 at offset 0 takes 2 + 6 bytes, so the next one starts at 8.
  return at + 2 + padded(length);
}

uint32_t array_data_size(FarPtr d, ArrayType t) {
  uint32_t count = array_element_count(d);
  if (t != kStringArray) return uint32_t(kDescriptorSize + array_storage_bytes(t, count));
  uint64_t size = kDescriptorSize;
  // Strings of 1, 0 and 3 characters add 4, 2 and 6 bytes to the descriptor.
  for (uint32_t e = 0; e < count; e++) size += 2 + padded(string_length(element_address(d, t, e)));
  // The sum is kept in 64 bits and capped, so that a huge array cannot wrap round to a small size.
  return uint32_t(std::min<uint64_t>(size, UINT32_MAX));
}

// The count of elements a stored descriptor describes; 0 when it is not
// one this run could have made (1 to 6 dimensions, no extent of 0).
uint32_t stored_shape_count(const uint8_t* shape) {
  int dims = shape[0];
  if (dims < 1 || dims > kMaxDimensions) return 0;
  // One dimension has a 32-bit count in bytes 2 to 5; more dimensions have one word each from byte
  // 2. Two extents of 10 and 20 give 200.
  if (dims == 1) {
    uint32_t count = uint32_t(shape[2] | shape[3] << 8 | shape[4] << 16 | uint32_t(shape[5]) << 24);
    return count <= INT32_MAX ? count : 0;
  }
  uint64_t count = 1;
  for (int k = 1; k <= dims; k++) count *= uint16_t(shape[2 * k] | shape[2 * k + 1] << 8);
  return count <= INT32_MAX ? uint32_t(count) : 0;
}

// A string array's stored elements must fill the item exactly, each no
// longer than a string can be.
bool stored_strings_fit(ItemSource& in, uint32_t count) {
  uint32_t at = kDescriptorSize;
  for (uint32_t e = 0; e < count; e++) {
    // The caller has made sure the item holds a descriptor, and each step checks what is left
    // before moving on, so `at` never passes the size and the subtraction cannot wrap.
    if (in.size() - at < 2) return false;
    uint16_t length = source_word(in, at);
    if (length > kMaxStringLength || in.size() - at - 2 < padded(length)) return false;
    at += 2 + padded(length);
  }
  return at == in.size();
}

void restore_array(const ItemOperand& item, ItemSource& in) {
  ArrayType t = array_type_of(item.type);
  uint8_t shape[kDescriptorSize];
  if (in.size() < kDescriptorSize) in.damaged();
  in.get(0, shape, kDescriptorSize);
  uint32_t count = stored_shape_count(shape);
  bool fits = t == kStringArray ? stored_strings_fit(in, count)
                                : in.size() - kDescriptorSize == array_storage_bytes(t, count);
  // This is the last check on the stored form; the array's old contents are erased only after it.
  if (count == 0 || !fits) in.damaged();
  FarPtr d = operand_address(item);
  erase_array(d, t);
  dimension_array_like(d, t, shape);
  if (t != kStringArray) {
    for_each_storage_run(d, array_storage_bytes(t, count), [&](uint16_t seg, uint16_t off, uint32_t n, uint64_t done) {
      in.get(uint32_t(kDescriptorSize + done), host_ptr(seg, off), n);
    });
    return;
  }
  uint32_t at = kDescriptorSize;
  // Elements have no index of their own, so they must be read in the order write_item_data stored
  // them, each call giving the offset of the next.
  for (uint32_t e = 0; e < count; e++) at = get_string(in, at, element_address(d, t, e));
}

void restore_block(const ItemOperand& item, ItemSource& in) {
  uint32_t length = operand_length(item);
  // A shorter operand is allowed and takes the first bytes only: a block of 100 gets the first 100
  // of a stored 300.
  if (length > in.size()) raise(kErrEmsBlockTooSmall);
  uint8_t buf[kCopyChunk];
  // Counting in linear addresses lets the block run on past the end of its segment, where an
  // offset would wrap.
  uint32_t lin = linear(operand_address(item));
  for (uint32_t done = 0; done < length;) {
    size_t n = std::min<size_t>(length - done, sizeof buf);
    in.get(done, buf, n);
    write_linear(lin + done, buf, n);
    done += uint32_t(n);
  }
}

// The image is drawn at its place with the origin added, as the image
// opcodes draw.
void restore_image(const ItemOperand& item, ItemSource& in) {
  // An empty item comes from a rectangle for which image_area found nothing to take, so there is
  // nothing to draw.
  if (in.size() == 0) return;
  if (in.size() < kImageHeaderSize) in.damaged();
  if (screen.textMode) return;
  // Each coordinate is read as a signed 16-bit number before the origin is added, so 65535 means
  // -1.
  draw_image(in.size(), [&](uint32_t at, uint8_t* bytes, size_t n) { in.get(at, bytes, n); },
             int16_t(item.x1) + screen.originX, int16_t(item.y1) + screen.originY, kImageReplace);
}

}  // namespace

void check_item_type(const ItemOperand& item, int stored_type) {
  if (item.type != stored_type) raise(kErrEmsTypeMismatch);
  // The array reference must agree with the opcode's type: kItemIntArray is 7 and kItemRealArray
  // 6, so the reference has to carry 1.
  if (is_array(item.type) && operand_array_type(item) != item.type - kItemRealArray) raise(kErrEmsTypeMismatch);
}

uint32_t item_data_size(ItemOperand& item) {
  if (item.type < 0 || item.type >= kItemTypes) raise(kErrEmsTypeMismatch);
  // Comparing the type with itself always passes, which leaves just the check of the array
  // reference.
  check_item_type(item, item.type);
  FarPtr at = operand_address(item);
  if (is_variable(item.type)) return kVariableBytes[item.type];
  if (item.type == kItemString) return 2 + padded(string_length(at));
  if (is_array(item.type)) {
    if (far_seg(at) == 0 || array_dimensions(at) == 0) raise(kErrEmsPushNotDimensioned);
    return array_data_size(at, array_type_of(item.type));
  }
  if (item.type == kItemBlock) {
    uint32_t length = operand_length(item);
    if (length == 0) raise(kErrEmsBlockEmpty);
    if (length >= kMaxBlockBytes) raise(kErrEmsBlockTooLarge);
    return length;
  }
  ImageArea a;
  if (!image_area(item.x1, item.y1, item.x2, item.y2, &a)) return 0;
  // The clipped rectangle goes back into the operand, so that write_item_data takes the very area
  // this size was worked out for.
  item.x1 = a.x1, item.y1 = a.y1, item.x2 = a.x2, item.y2 = a.y2;
  return image_length(a);
}

void write_item_data(const ItemOperand& item, ItemSink& out, uint32_t size) {
  // Charged by size before anything is copied: 6400 bytes cost 100, fewer than 64 cost nothing.
  charge_budget(size / kBytesAnInstruction);
  FarPtr at = operand_address(item);
  if (is_variable(item.type)) return put_far(out, far_seg(at), far_off(at), kVariableBytes[item.type]);
  if (item.type == kItemString) return put_string(out, at);
  if (is_array(item.type)) {
    ArrayType t = array_type_of(item.type);
    // The descriptor goes first, because a restore needs its shape to work out how much data must
    // follow.
    put_far(out, far_seg(at), far_off(at), kDescriptorSize);
    if (t != kStringArray) {
      for_each_storage_run(at, array_storage_bytes(t, array_element_count(at)),
                           [&](uint16_t seg, uint16_t off, uint32_t n, uint64_t) { put_far(out, seg, off, n); });
      return;
    }
    uint32_t count = array_element_count(at);
    for (uint32_t e = 0; e < count; e++) put_string(out, element_address(at, t, e));
    return;
  }
  if (item.type == kItemBlock) {
    uint8_t buf[kCopyChunk];
    uint32_t lin = linear(at), length = operand_length(item);
    for (uint32_t done = 0; done < length;) {
      size_t n = std::min<size_t>(length - done, sizeof buf);
      read_linear(lin + done, buf, n);
      out.put(buf, n);
      done += uint32_t(n);
    }
    return;
  }
  if (size == 0) return;
  std::vector<uint8_t> image = take_image(item.x1, item.y1, item.x2, item.y2);
  // The item has to be exactly `size` bytes long, whatever length the image came back with.
  image.resize(size);
  out.put(image.data(), size);
}

// Variables, blocks and images keep their contents. Emptying is left to this separate step so that
// a push that fails while writing has not yet lost its source.
void finish_push(const ItemOperand& item) {
  FarPtr at = operand_address(item);
  if (item.type == kItemString) {
    if (is_temporary(at)) ReleaseTemp(at);
    else release_string(at);
  } else if (is_array(item.type)) {
    erase_array(at, array_type_of(item.type));
  }
}

void restore_item_data(const ItemOperand& item, ItemSource& in) {
  charge_budget(in.size() / kBytesAnInstruction);
  FarPtr at = operand_address(item);
  if (is_variable(item.type)) {
    uint8_t bytes[8];
    // The exact match also keeps the read within the 8-byte buffer.
    if (in.size() != kVariableBytes[item.type]) in.damaged();
    in.get(0, bytes, in.size());
    write_block(far_seg(at), far_off(at), bytes, in.size());
  } else if (item.type == kItemString) {
    if (in.size() < 2) in.damaged();
    uint16_t length = source_word(in, 0);
    // Length word and padded characters must fill the item: a length of 5 needs exactly 8 bytes.
    if (length > kMaxStringLength || in.size() != 2 + padded(length)) in.damaged();
    get_string(in, 0, at);
    if (is_temporary(at)) ReleaseTemp(at);
  } else if (is_array(item.type)) {
    restore_array(item, in);
  } else if (item.type == kItemBlock) {
    restore_block(item, in);
  } else {
    restore_image(item, in);
  }
}

}  // namespace qel
