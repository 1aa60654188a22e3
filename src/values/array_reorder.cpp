// Whole-array reordering: insert and delete in one-dimensional arrays held
// in one block, and the Shell sort with its collation array, skip count
// and companion array.
#include <algorithm>
#include <cstring>
#include <string>

#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "numbers/real.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {

namespace {

ArrayType reference_type(const uint8_t* s) {
  if (array_ref_type(s) >= kArrayTypes) raise(kErrArrayType);
  return ArrayType(array_ref_type(s));
}

// The error insert and delete give for element e of the array, or 0.
int reorder_error(FarPtr d, ArrayType t, uint32_t e) {
  if (array_dimensions(d) != 1) return kErrNotOneDimension;
  if (array_chunks(d)) return kErrArrayTooBig;
  if (e >= array_elements_held(d, t)) return kErrIndexTooBig;
  return 0;
}

FarPtr element(FarPtr d, ArrayType t, uint32_t e) { return element_address(d, t, e); }

// Elements first ... last - 1 move up one place (last's value is lost), or
// first + 1 ... last move down one place.
void move_up(FarPtr d, ArrayType t, uint32_t first, uint32_t last) {
  if (t == kFlagArray) {
    for (uint32_t i = last; i > first; i--) store_flag_element(d, i, load_flag_element(d, i - 1));
  } else {
    copy_far(element(d, t, first + 1), element(d, t, first), (last - first) * kElementBytes[t]);
  }
}
void move_down(FarPtr d, ArrayType t, uint32_t first, uint32_t last) {
  if (t == kFlagArray) {
    for (uint32_t i = first; i < last; i++) store_flag_element(d, i, load_flag_element(d, i + 1));
  } else {
    copy_far(element(d, t, first), element(d, t, first + 1), (last - first) * kElementBytes[t]);
  }
}

// The blocks of moved string elements learn their new places.
void fix_string_owners(FarPtr d, uint32_t first, uint32_t last) {
  for (uint32_t i = first; i <= last; i++) set_string_owner(element(d, kStringArray, i));
}

void store_number(FarPtr d, ArrayType t, uint32_t e, const uint8_t* value) {
  FarPtr at = element(d, t, e);
  switch (t) {
    case kRealArray: poke64(at, slot_bits(value)); break;
    case kIntArray: poke32(at, uint32_t(slot_int(value))); break;
    case kFlagArray: store_flag_element(d, e, slot_int(value) != 0); break;
    case kWordArray: poke16(at, uint16_t(slot_int(value))); break;
    case kByteArray: poke8(at, uint8_t(slot_int(value))); break;
    case kStringArray: break;
  }
}

// Element e takes the string value; a value that is not a temporary may
// be an element of this very array, so it is read before anything moves.
void insert_string(FarPtr d, uint32_t e, uint32_t last, FarPtr value) {
  bool temporary = is_temporary(value);
  std::string copy = temporary ? std::string() : std::string(StringBytes(value).view());
  release_string(element(d, kStringArray, last));
  move_up(d, kStringArray, e, last);
  fix_string_owners(d, e + 1, last);
  FarPtr target = element(d, kStringArray, e);
  poke32(target, kEmptyString);
  if (temporary) {
    AssignString(target, value);
  } else {
    ResizeOwnedString(target, uint16_t(copy.size()));
    std::memcpy(string_buffer(target), copy.data(), copy.size());
  }
}

// ---- Sorting ----

struct SortKey {
  FarPtr d;
  ArrayType t;
  uint32_t skip = 0;                // string sorts: leading characters passed over
  const uint8_t* collation = nullptr;  // string sorts: 256 bytes, or none
};

int compare_strings(const SortKey& k, uint32_t i, uint32_t j) {
  StringBytes a(element(k.d, kStringArray, i)), b(element(k.d, kStringArray, j));
  size_t la = a.size() > k.skip ? a.size() - k.skip : 0, lb = b.size() > k.skip ? b.size() - k.skip : 0;
  const uint8_t *pa = a.data() + (a.size() - la), *pb = b.data() + (b.size() - lb);
  for (size_t n = 0; n < std::min(la, lb); n++) {
    uint8_t x = k.collation ? k.collation[pa[n]] : pa[n], y = k.collation ? k.collation[pb[n]] : pb[n];
    if (x != y) return x < y ? -1 : 1;
  }
  return la < lb ? -1 : la > lb ? 1 : 0;
}

int compare_elements(const SortKey& k, uint32_t i, uint32_t j) {
  FarPtr a = element(k.d, k.t, i), b = element(k.d, k.t, j);
  auto order = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  switch (k.t) {
    case kRealArray: return real_compare(peek64(a), peek64(b));
    case kIntArray: return order(int32_t(peek32(a)), int32_t(peek32(b)));
    case kFlagArray: return order(load_flag_element(k.d, i) ? -1 : 0, load_flag_element(k.d, j) ? -1 : 0);
    case kWordArray: return order(int16_t(peek16(a)), int16_t(peek16(b)));
    case kByteArray: return order(peek8(a), peek8(b));
    case kStringArray: return compare_strings(k, i, j);
  }
  return 0;
}

void swap_elements(FarPtr d, ArrayType t, uint32_t i, uint32_t j) {
  FarPtr a = element(d, t, i), b = element(d, t, j);
  switch (t) {
    case kRealArray: swap_at<uint64_t>(a, b); break;
    case kIntArray:
    case kStringArray: swap_at<uint32_t>(a, b); break;
    case kWordArray: swap_at<uint16_t>(a, b); break;
    case kByteArray: swap_at<uint8_t>(a, b); break;
    case kFlagArray: {
      bool x = load_flag_element(d, i);
      store_flag_element(d, i, load_flag_element(d, j));
      store_flag_element(d, j, x);
      break;
    }
  }
}

// Shell sort of elements 0 ... n-1: gaps from (n - 1) / 2 halving to 1;
// equal elements are never exchanged.  Every exchange is mirrored in the
// companion array when there is one.
void shell_sort(const SortKey& k, uint32_t n, bool descending, FarPtr companion, ArrayType companion_type) {
  if (n < 2) return;
  for (uint32_t gap = std::max<uint32_t>((n - 1) / 2, 1);; gap /= 2) {
    for (uint32_t i = gap; i < n; i++) {
      end_run_if_stopped();  // a sort of 65535 long strings takes a while
      for (int64_t j = int64_t(i) - gap; j >= 0; j -= gap) {
        int c = compare_elements(k, uint32_t(j), uint32_t(j + gap));
        if (descending ? c >= 0 : c <= 0) break;
        swap_elements(k.d, k.t, uint32_t(j), uint32_t(j + gap));
        if (companion) swap_elements(companion, companion_type, uint32_t(j), uint32_t(j + gap));
      }
    }
    if (gap == 1) break;
  }
}

// The low bytes of the first 256 elements of an integer, word or byte array.
void read_collation(const uint8_t* reference, uint8_t* table) {
  FarPtr d = array_ref_descriptor(reference);
  ArrayType t = reference_type(reference);
  if (t != kIntArray && t != kWordArray && t != kByteArray) raise(kErrArrayType);
  for (uint32_t i = 0; i < 256; i++) table[i] = peek8(element(d, t, i));
}

// A one-dimensional array in one block, else error 44.
FarPtr sortable(const uint8_t* reference) {
  FarPtr d = array_ref_descriptor(reference);
  require_one_block(d, kErrMatrix, kErrMatrix);
  return d;
}

}  // namespace

// A (array reference), B (subscript), C (value).
void op_array_insert() {
  FarPtr d = array_ref_descriptor(slot(2));
  ArrayType t = reference_type(slot(2));
  uint32_t e = uint32_t(slot_int(slot(1)) - array_lower_bound);
  if (int error = reorder_error(d, t, e)) {
    if (t == kStringArray) ReleaseTemp(slot_far(slot()));
    raise(error);
  }
  uint32_t last = array_elements_held(d, t) - 1;
  if (t == kStringArray) {
    insert_string(d, e, last, slot_far(slot()));
  } else {
    move_up(d, t, e, last);
    store_number(d, t, e, slot());
  }
  drop_slots(3);
}

// A (array reference), B (subscript).
void op_array_delete() {
  FarPtr d = array_ref_descriptor(slot(1));
  ArrayType t = reference_type(slot(1));
  uint32_t e = uint32_t(slot_int(slot()) - array_lower_bound);
  if (int error = reorder_error(d, t, e)) raise(error);
  uint32_t last = array_elements_held(d, t) - 1;
  if (t == kStringArray) release_string(element(d, t, e));
  move_down(d, t, e, last);
  if (t == kStringArray) {
    if (e < last) fix_string_owners(d, e, last - 1);
    poke32(element(d, t, last), kEmptyString);
  } else if (t == kFlagArray) {
    store_flag_element(d, last, false);
  } else {
    fill_block(far_seg(element(d, t, last)), far_off(element(d, t, last)), 0, kElementBytes[t]);
  }
  drop_slots(2);
}

// A (array), B (descending when not 0), C (collation array or null),
// D (characters skipped), E (elements to sort), F (companion or null).
// The arrays are checked in the order C, A, F.
void op_sort() {
  const uint8_t *a = slot(5), *collation = slot(3), *companion = slot(0);
  uint8_t table[256];
  bool collated = !is_null_array_ref(collation);
  if (collated) {
    if (array_count_1d(sortable(collation)) < 256) raise(kErrArrayTooSmall);
    read_collation(collation, table);
  }
  SortKey key{sortable(a), reference_type(a), uint32_t(std::max(slot_int(slot(2)), 0)), collated ? table : nullptr};
  uint32_t n = std::min<uint32_t>(uint16_t(slot_int(slot(1))), array_elements_held(key.d, key.t));
  FarPtr companion_array = is_null_array_ref(companion) ? 0 : sortable(companion);
  ArrayType companion_type = companion_array ? reference_type(companion) : kIntArray;
  if (companion_array) n = std::min(n, array_elements_held(companion_array, companion_type));
  shell_sort(key, n, slot_int(slot(4)) != 0, companion_array, companion_type);
  if (key.t == kStringArray && n) fix_string_owners(key.d, 0, n - 1);
  drop_slots(6);
}
void op_sort_2() { op_sort(); }

}  // namespace qel
