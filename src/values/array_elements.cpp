// Array opcodes: dimensioning and erasing, element loads, stores and
// references with one or n subscripts, array references, count, fill, the
// lower bound and exchanges.  Element values take the forms of the scalar
// variables; a store's value is the top slot, its subscripts lie below.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {

namespace {

// How each element type moves between its storage and a slot.
struct RealElement {
  static constexpr ArrayType type = kRealArray;
  static void load(uint8_t* s, FarPtr d, uint32_t e) { set_slot_bits(s, peek64(element_address(d, type, e))); }
  static void store(FarPtr d, uint32_t e, const uint8_t* s) { poke64(element_address(d, type, e), slot_bits(s)); }
};
struct IntElement {
  static constexpr ArrayType type = kIntArray;
  static void load(uint8_t* s, FarPtr d, uint32_t e) { set_slot_int(s, int32_t(peek32(element_address(d, type, e)))); }
  static void store(FarPtr d, uint32_t e, const uint8_t* s) { poke32(element_address(d, type, e), uint32_t(slot_int(s))); }
};
struct WordElement {
  static constexpr ArrayType type = kWordArray;
  static void load(uint8_t* s, FarPtr d, uint32_t e) { set_slot_int(s, int16_t(peek16(element_address(d, type, e)))); }
  static void store(FarPtr d, uint32_t e, const uint8_t* s) { poke16(element_address(d, type, e), uint16_t(slot_int(s))); }
};
struct ByteElement {
  static constexpr ArrayType type = kByteArray;
  static void load(uint8_t* s, FarPtr d, uint32_t e) { set_slot_int(s, peek8(element_address(d, type, e))); }
  static void store(FarPtr d, uint32_t e, const uint8_t* s) { poke8(element_address(d, type, e), uint8_t(slot_int(s))); }
};
// Flags load as -1 or 0 and store true for any non-zero value.
struct FlagElement {
  static constexpr ArrayType type = kFlagArray;
  static void load(uint8_t* s, FarPtr d, uint32_t e) { set_slot_int(s, load_flag_element(d, e) ? -1 : 0); }
  static void store(FarPtr d, uint32_t e, const uint8_t* s) { store_flag_element(d, e, slot_int(s) != 0); }
};
// A string element is pushed as its owner location; a store assigns.
struct StringElement {
  static constexpr ArrayType type = kStringArray;
  static void load(uint8_t* s, FarPtr d, uint32_t e) { set_slot_far(s, element_address(d, type, e)); }
  static void store(FarPtr d, uint32_t e, const uint8_t* s) { AssignString(element_address(d, type, e), slot_far(s)); }
};

// An element reference: the address, and for flags the bit in byte 4.
void set_element_reference(uint8_t* s, ArrayType t, FarPtr d, uint32_t e) {
  set_slot_far(s, element_address(d, t, e));
  if (t == kFlagArray) s[4] = uint8_t(e & 7);
}

template <class E> void load_1() {
  FarPtr d = array_operand(E::type);
  E::load(slot(), d, element_number_1(d, slot_int(slot())));
}
template <class E> void store_1() {
  FarPtr d = array_operand(E::type);
  E::store(d, element_number_1(d, slot_int(slot(1))), slot());
  drop_slots(2);
}
template <class E> void load_n() {
  FarPtr d = array_operand(E::type);
  int n = fetch_word();
  uint32_t e = element_number_n(d, n, 0);
  drop_slots(n - 1);
  E::load(slot(), d, e);
}
template <class E> void store_n() {
  FarPtr d = array_operand(E::type);
  int n = fetch_word();
  E::store(d, element_number_n(d, n, 1), slot());
  drop_slots(n + 1);
}
template <ArrayType T> void reference_1() {
  FarPtr d = array_operand(T);
  set_element_reference(slot(), T, d, element_number_1(d, slot_int(slot())));
}
template <ArrayType T> void reference_n() {
  FarPtr d = array_operand(T);
  int n = fetch_word();
  uint32_t e = element_number_n(d, n, 0);
  drop_slots(n - 1);
  set_element_reference(slot(), T, d, e);
}

template <ArrayType T> void dimension_1() {
  dimension_array_1(array_operand(T), T, slot_int(slot()));
  drop_slots();
}
// The bounds lie in order, the last on top.
template <ArrayType T> void dimension_n() {
  FarPtr d = array_operand(T);
  int n = fetch_word();
  int32_t bounds[kMaxDimensions] = {};
  for (int k = 0; k < n && k < kMaxDimensions; k++) bounds[k] = slot_int(slot(n - 1 - k));
  dimension_array_n(d, T, n, bounds);
  drop_slots(n);
}

template <ArrayType T> void push_array_reference() {
  FarPtr d = array_operand(T);
  push_far(d);
  slot()[4] = T;
}

// The element type of an array reference (error 30 for a code that is none).
ArrayType reference_type(const uint8_t* s) {
  uint8_t t = array_ref_type(s);
  if (t >= kArrayTypes) raise(kErrArrayType);
  return ArrayType(t);
}

template <class E> void fill_elements(FarPtr d, const uint8_t* value) {
  uint32_t n = array_element_count(d);
  for (uint32_t e = 0; e < n; e++) E::store(d, e, value);
}
// Flags are filled a byte at a time.
void fill_flags(FarPtr d, bool value) {
  uint32_t n = array_element_count(d);
  for (uint32_t e = 0; e < n; e += 8) poke8(element_address(d, kFlagArray, e), value ? 0xFF : 0);
}
// Every element gets a copy; the value is released afterwards.
void fill_strings(FarPtr d, FarPtr value) {
  uint32_t n = array_element_count(d);
  for (uint32_t e = 0; e < n; e++) copy_string(element_address(d, kStringArray, e), value);
  ReleaseTemp(value);
}

}  // namespace

#define ELEMENT_OPCODES(name, E)                                           \
  void op_load_##name##_elem() { load_1<E>(); }                           \
  void op_store_##name##_elem() { store_1<E>(); }                         \
  void op_load_##name##_elem_n() { load_n<E>(); }                         \
  void op_store_##name##_elem_n() { store_n<E>(); }                       \
  void op_dim_##name() { dimension_1<E::type>(); }                         \
  void op_dim_##name##_n() { dimension_n<E::type>(); }                     \
  void op_erase_##name() { erase_array(array_operand(E::type), E::type); } \
  void op_array_ref_##name() { push_array_reference<E::type>(); }
ELEMENT_OPCODES(real, RealElement)
ELEMENT_OPCODES(int, IntElement)
ELEMENT_OPCODES(flag, FlagElement)
ELEMENT_OPCODES(word, WordElement)
ELEMENT_OPCODES(byte, ByteElement)
ELEMENT_OPCODES(str, StringElement)
#undef ELEMENT_OPCODES

#define REFERENCE_OPCODES(name, T)                             \
  void op_addr_##name##_elem() { reference_1<T>(); }          \
  void op_addr_##name##_elem_n() { reference_n<T>(); }
REFERENCE_OPCODES(real, kRealArray)
REFERENCE_OPCODES(int, kIntArray)
REFERENCE_OPCODES(flag, kFlagArray)
REFERENCE_OPCODES(word, kWordArray)
REFERENCE_OPCODES(byte, kByteArray)
#undef REFERENCE_OPCODES

void op_array_count() { set_slot_int(slot(), int32_t(array_element_count(array_ref_descriptor(slot())))); }

// A (array reference), B (value of the element type).
void op_array_fill() {
  FarPtr d = array_ref_descriptor(slot(1));
  const uint8_t* value = slot();
  switch (reference_type(slot(1))) {
    case kRealArray: fill_elements<RealElement>(d, value); break;
    case kIntArray: fill_elements<IntElement>(d, value); break;
    case kFlagArray: fill_flags(d, slot_int(value) != 0); break;
    case kWordArray: fill_elements<WordElement>(d, value); break;
    case kByteArray: fill_elements<ByteElement>(d, value); break;
    case kStringArray: fill_strings(d, slot_far(value)); break;
  }
  drop_slots(2);
}

void op_set_lower_bound() { array_lower_bound = int16_t(pop_int()); }

// The descriptors change places; the storage stays where it is.
void op_swap_arrays() {
  if (array_ref_type(slot(1)) != array_ref_type(slot())) raise(kErrArrayType);
  FarPtr a = array_ref_descriptor(slot(1)), b = array_ref_descriptor(slot());
  swap_at<uint64_t>(a, b);
  swap_at<uint64_t>(far_add(a, 8), far_add(b, 8));
  drop_slots(2);
}

// A and B flag element references.
void op_swap_flag_elem() {
  FarPtr a = slot_far(slot(1)), b = slot_far(slot());
  uint8_t mask_a = uint8_t(1u << (slot(1)[4] & 7)), mask_b = uint8_t(1u << (slot()[4] & 7));
  bool bit_a = peek8(a) & mask_a, bit_b = peek8(b) & mask_b;
  poke8(a, bit_b ? peek8(a) | mask_a : peek8(a) & ~mask_a);
  poke8(b, bit_a ? peek8(b) | mask_b : peek8(b) & ~mask_b);
  drop_slots(2);
}

}  // namespace qel
