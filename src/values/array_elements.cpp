// Array opcodes: dimensioning and erasing, element loads, stores and
// references with one or n subscripts, array references, count, fill, the
// lower bound and exchanges.  Element values take the forms of the scalar
// variables; a store's value is the top slot, its subscripts lie below.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "values/arrays.h"
#include "values/element_steps.h"
#include "values/string_heap.h"

namespace qel {

namespace {

// An element reference: the address, and for flags the bit in byte 4.
void set_element_reference(uint8_t* s, ArrayType t, FarPtr at, uint32_t e) {
  set_slot_far(s, at);
  // Flag 13 leaves 5 here, from which op_swap_flag_elem makes the mask 20h.
  if (t == kFlagArray) s[4] = uint8_t(e & 7);
}

// Loads an element by n subscripts. The result takes the slot of the first subscript, so n - 1
// slots go: with three subscripts, two are dropped and the third is overwritten.
template <class Mem, template <class> class Element>
HotRegs load_n(HotRegs entry) {
  using E = Element<Mem>;
  // Work is done on a copy, because fetching the operands changes it. A retry has to begin again
  // from the untouched `entry`.
  HotRegs r = entry;
  Far d = array_operand(r, E::type);
  int n = r.fetch_word();
  if (descriptor_out_of_reach<Mem>(d)) TAIL_CALL(Mem::retry(entry));
  uint32_t e = element_number_n(d, n, r.vsp);
  Far at = element_address<Mem>(descriptor_fields<Mem>(d), E::type, e);
  // Checked before a slot is dropped or written, so the retry finds the stack as it was.
  if (Mem::out_of_reach(at, E::size)) TAIL_CALL(Mem::retry(entry));
  r.drop_slots(n - 1);
  E::load(r.slot(), at, e);
  RETURN_NEXT(r);
}
// Stores the top slot into an element named by the n subscripts below it. As in load_n, both reach
// checks come before any change, so a retry cannot store twice.
template <class Mem, template <class> class Element>
HotRegs store_n(HotRegs entry) {
  using E = Element<Mem>;
  HotRegs r = entry;
  Far d = array_operand(r, E::type);
  int n = r.fetch_word();
  if (descriptor_out_of_reach<Mem>(d)) TAIL_CALL(Mem::retry(entry));
  // The value occupies the top 8-byte slot, so the subscripts are looked for from one slot further
  // down.
  uint32_t e = element_number_n(d, n, uint16_t(r.vsp - 8));
  Far at = element_address<Mem>(descriptor_fields<Mem>(d), E::type, e);
  if (Mem::out_of_reach(at, E::size)) TAIL_CALL(Mem::retry(entry));
  // The value is read from its slot, so the store must come before the drop of the n subscripts
  // and the value.
  E::store(at, e, r.slot());
  r.drop_slots(n + 1);
  RETURN_NEXT(r);
}
// Turns the subscript in the top slot into an element reference in the same slot. Only the
// descriptor has to be in reach: the element's address is worked out, but its memory is not
// touched.
template <class Mem, ArrayType T>
HotRegs reference_1(HotRegs entry) {
  HotRegs r = entry;
  Far d = array_operand(r, T);
  if (descriptor_out_of_reach<Mem>(d)) TAIL_CALL(Mem::retry(entry));
  DescriptorFields f = descriptor_fields<Mem>(d);
  uint32_t e;
  // element_1 can also decline, and the instruction then starts over from `entry` with the
  // subscript still in place.
  if (!element_1<Mem>(f, d, r.top_int(), e)) TAIL_CALL(Mem::retry(entry));
  set_element_reference(r.slot(), T, element_address<Mem>(f, T, e), e);
  RETURN_NEXT(r);
}
template <class Mem, ArrayType T>
HotRegs reference_n(HotRegs entry) {
  HotRegs r = entry;
  Far d = array_operand(r, T);
  int n = r.fetch_word();
  if (descriptor_out_of_reach<Mem>(d)) TAIL_CALL(Mem::retry(entry));
  uint32_t e = element_number_n(d, n, r.vsp);
  // The subscripts are used up by element_number_n before they are dropped; the reference then
  // replaces the first one.
  r.drop_slots(n - 1);
  set_element_reference(r.slot(), T, element_address<Mem>(descriptor_fields<Mem>(d), T, e), e);
  RETURN_NEXT(r);
}
// Pushes the far address of the descriptor, not of the data, with the element type in byte 4.
// Opcodes that take whole arrays read the type from there, as no type follows from their own code.
HotRegs push_array_reference(HotRegs r, ArrayType t) {
  FarPtr d = array_operand(r, t);
  r.push_far(d);
  r.slot()[4] = t;
  return r;
}

// The string element store, as a plain handler.
void store_string_1() {
  // The value is in slot 0 and the subscript in slot 1. Both stay on the stack until AssignString
  // is done.
  FarPtr d = array_operand(kStringArray);
  uint32_t e = element_number_1(d, slot_int(slot(1)));
  AssignString(element_address(d, kStringArray, e), slot_far(slot()));
  drop_slots(2);
}
void store_string_n() {
  FarPtr d = array_operand(kStringArray);
  int n = fetch_word();
  // One slot is skipped for the value, as in store_n.
  uint32_t e = element_number_n(d, n, uint16_t(M.vsp - 8));
  AssignString(element_address(d, kStringArray, e), slot_far(slot()));
  drop_slots(n + 1);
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
  // Slot 0 holds the last bound: with n = 2, bounds[0] comes from slot 1 and bounds[1] from slot
  // 0. The second condition keeps a larger n from running past the array, while dimension_array_n
  // still gets n itself.
  for (int k = 0; k < n && k < kMaxDimensions; k++) bounds[k] = slot_int(slot(n - 1 - k));
  dimension_array_n(d, T, n, bounds);
  drop_slots(n);
}

// The element type of an array reference (error 30 for a code that is none).
ArrayType reference_type(const uint8_t* s) {
  // Tested before the cast, so the switch in op_array_fill meets only real element types.
  uint8_t t = array_ref_type(s);
  if (t >= kArrayTypes) raise(kErrArrayType);
  return ArrayType(t);
}

// `value` points into the operand stack and is read again for each element, so the caller drops
// its slots afterwards.
template <template <class> class Element> void fill_elements(FarPtr d, const uint8_t* value) {
  using E = Element<Full>;
  uint32_t n = array_elements_held(d, E::type);
  for (uint32_t e = 0; e < n; e++) E::store(element_address(d, E::type, e), e, value);
}
// Flags are filled a byte at a time.
void fill_flags(FarPtr d, bool value) {
  uint32_t n = array_elements_held(d, kFlagArray);
  // Each step covers eight flags, and the last byte is written whole: for 10 flags two bytes are
  // written, including the six bits past the end.
  for (uint32_t e = 0; e < n; e += 8) poke8(element_address(d, kFlagArray, e), value ? 0xFF : 0);
}
// Every element gets a copy; the value is released afterwards.
void fill_strings(FarPtr d, FarPtr value) {
  uint32_t n = array_elements_held(d, kStringArray);
  for (uint32_t e = 0; e < n; e++) copy_string(element_address(d, kStringArray, e), value);
  // Reached even when the array holds no elements, so the value is given up in that case too.
  ReleaseTemp(value);
}

}  // namespace

// Defines the opcodes that every element type has. One-subscript loads come from
// STEP_MEMORY_HANDLER by opcode, those with n subscripts from load_n; dimensioning, erasing and
// array references need only the type constant.
#define ELEMENT_OPCODES(name, NAME, E)                                             \
  STEP_MEMORY_HANDLER(op_load_##name##_elem, Op::OP_LOAD_##NAME##_ELEM)            \
  HOT_MEMORY_HANDLER(op_load_##name##_elem_n, load_n, E)                           \
  void op_dim_##name() { dimension_1<E<Full>::type>(); }                           \
  void op_dim_##name##_n() { dimension_n<E<Full>::type>(); }                       \
  void op_erase_##name() { erase_array(array_operand(E<Full>::type), E<Full>::type); } \
  HotRegs op_array_ref_##name(HotRegs r) { RETURN_NEXT(push_array_reference(r, E<Full>::type)); }
// Adds the stores that copy a plain value. Strings are left out because their store goes through
// AssignString, in the two handlers written out below.
#define NUMBER_ELEMENT_OPCODES(name, NAME, E)                            \
  ELEMENT_OPCODES(name, NAME, E)                                         \
  STEP_MEMORY_HANDLER(op_store_##name##_elem, Op::OP_STORE_##NAME##_ELEM) \
  HOT_MEMORY_HANDLER(op_store_##name##_elem_n, store_n, E)
NUMBER_ELEMENT_OPCODES(real, REAL, RealElement)
NUMBER_ELEMENT_OPCODES(int, INT, IntElement)
NUMBER_ELEMENT_OPCODES(flag, FLAG, FlagElement)
NUMBER_ELEMENT_OPCODES(word, WORD, WordElement)
NUMBER_ELEMENT_OPCODES(byte, BYTE, ByteElement)
ELEMENT_OPCODES(str, STR, StringElement)
void op_store_str_elem() { store_string_1(); }
void op_store_str_elem_n() { store_string_n(); }
#undef NUMBER_ELEMENT_OPCODES
#undef ELEMENT_OPCODES

// Strings have no element reference opcodes in this list, though reference_1 and reference_n
// depend only on the type code.
#define REFERENCE_OPCODES(name, T)                          \
  HOT_MEMORY_HANDLER(op_addr_##name##_elem, reference_1, T) \
  HOT_MEMORY_HANDLER(op_addr_##name##_elem_n, reference_n, T)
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
  // An invalid type code raises here, before any element has been written.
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

// The bound is one setting for all arrays, cut to 16 bits: 70000 becomes 4464.
void op_set_lower_bound() { array_lower_bound = int16_t(pop_int()); }

// The descriptors change places; the storage stays where it is.
void op_swap_arrays() {
  // Later code trusts the type in a reference when it reads a descriptor, so descriptors may only
  // change places within one type.
  if (array_ref_type(slot(1)) != array_ref_type(slot())) raise(kErrArrayType);
  FarPtr a = array_ref_descriptor(slot(1)), b = array_ref_descriptor(slot());
  // A descriptor is exchanged as two halves of 8 bytes. The elements do not move, so string blocks
  // need no new owner.
  swap_at<uint64_t>(a, b);
  swap_at<uint64_t>(far_add(a, 8), far_add(b, 8));
  drop_slots(2);
}

// A and B flag element references.
void op_swap_flag_elem() {
  FarPtr a = slot_far(slot(1)), b = slot_far(slot());
  uint8_t mask_a = uint8_t(1u << (slot(1)[4] & 7)), mask_b = uint8_t(1u << (slot()[4] & 7));
  // Both bits are read before either is written, since the two flags may share a byte.
  bool bit_a = peek8(a) & mask_a, bit_b = peek8(b) & mask_b;
  poke8(a, bit_b ? peek8(a) | mask_a : peek8(a) & ~mask_a);
  // Reads the byte again to keep the write above. With flags 0 and 1 of a byte holding 02h, the
  // first write gives 03h and this one 01h.
  poke8(b, bit_a ? peek8(b) | mask_b : peek8(b) & ~mask_b);
  drop_slots(2);
}

}  // namespace qel
