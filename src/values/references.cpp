// Access through an address on the value stack: loads, stores, updates and
// exchanges of 1, 2, 4 and 8 bytes, and flag-bit references.  Any address
// is accepted; offsets wrap inside their segment.
#include "machine/dispatch.h"
#include "machine/machine.h"
#include "values/scalar_updates.h"
#include "values/variable_access.h"

namespace qel {

namespace {

// A (below the top) is the address, B (the top) the operand; pops both.
template <typename U, U (*Op)(U, int32_t)> void update_through_reference() {
  FarPtr target = slot_far(slot(1));
  update::apply<U, Op>(target);
  drop_slots();
}

template <typename U> void store_through_reference() {
  poke_as(slot_far(slot(1)), U(slot_bits(slot())));
  drop_slots(2);
}

// Adds 1 or -1 to the value at the address on top; pops it.
template <typename U> void step_through_reference(int delta) {
  FarPtr target = pop_far();
  poke_as(target, U(peek_as<U>(target) + uint32_t(delta)));
}

template <typename U> void swap_references() {
  swap_at<U>(slot_far(slot(1)), slot_far(slot()));
  drop_slots(2);
}

// A flag reference carries its bit number in slot byte 4.
uint8_t flag_bit(const uint8_t* reference) { return uint8_t(1u << (reference[4] & 7)); }

}  // namespace

void op_load_real_ref() { set_slot_bits(slot(), peek64(slot_far(slot()))); }
void op_load_long_ref() { set_slot_int(slot(), int32_t(peek32(slot_far(slot())))); }
void op_load_word_ref() { set_slot_int(slot(), int16_t(peek16(slot_far(slot())))); }
void op_load_uword_ref() { set_slot_int(slot(), peek16(slot_far(slot()))); }
void op_load_byte_ref() { set_slot_int(slot(), peek8(slot_far(slot()))); }

void op_store_real_ref() { store_through_reference<uint64_t>(); }
void op_store_long_ref() { store_through_reference<uint32_t>(); }
void op_store_word_ref() { store_through_reference<uint16_t>(); }
void op_store_byte_ref() { store_through_reference<uint8_t>(); }

void op_inc_int_ref() { step_through_reference<uint32_t>(1); }
void op_dec_int_ref() { step_through_reference<uint32_t>(-1); }
void op_inc_word_ref() { step_through_reference<uint16_t>(1); }
void op_dec_word_ref() { step_through_reference<uint16_t>(-1); }
void op_inc_byte_ref() { step_through_reference<uint8_t>(1); }
void op_dec_byte_ref() { step_through_reference<uint8_t>(-1); }

void op_add_int_ref() { update_through_reference<uint32_t, update::add>(); }
void op_sub_int_ref() { update_through_reference<uint32_t, update::sub>(); }
void op_mul_int_ref() { update_through_reference<uint32_t, update::mul>(); }
void op_div_int_ref() { update_through_reference<uint32_t, update::div>(); }
void op_or_int_ref() { update_through_reference<uint32_t, update::bit_or>(); }
void op_and_int_ref() { update_through_reference<uint32_t, update::bit_and>(); }
void op_xor_int_ref() { update_through_reference<uint32_t, update::bit_xor>(); }
void op_shl_int_ref() { update_through_reference<uint32_t, update::shl>(); }
void op_shr_int_ref() { update_through_reference<uint32_t, update::shr>(); }

void op_add_word_ref() { update_through_reference<uint16_t, update::add>(); }
void op_sub_word_ref() { update_through_reference<uint16_t, update::sub>(); }
void op_mul_word_ref() { update_through_reference<uint16_t, update::mul>(); }
void op_div_word_ref() { update_through_reference<uint16_t, update::div>(); }
void op_or_word_ref() { update_through_reference<uint16_t, update::bit_or>(); }
void op_and_word_ref() { update_through_reference<uint16_t, update::bit_and>(); }
void op_xor_word_ref() { update_through_reference<uint16_t, update::bit_xor>(); }
void op_shl_word_ref() { update_through_reference<uint16_t, update::shl>(); }
void op_shr_word_ref() { update_through_reference<uint16_t, update::shr>(); }

void op_add_byte_ref() { update_through_reference<uint8_t, update::add>(); }
void op_sub_byte_ref() { update_through_reference<uint8_t, update::sub>(); }
void op_mul_byte_ref() { update_through_reference<uint8_t, update::mul>(); }
void op_div_byte_ref() { update_through_reference<uint8_t, update::div>(); }
void op_or_byte_ref() { update_through_reference<uint8_t, update::bit_or>(); }
void op_and_byte_ref() { update_through_reference<uint8_t, update::bit_and>(); }
void op_xor_byte_ref() { update_through_reference<uint8_t, update::bit_xor>(); }
void op_shl_byte_ref() { update_through_reference<uint8_t, update::shl>(); }
void op_shr_byte_ref() { update_through_reference<uint8_t, update::shr>(); }

// A non-zero B sets (507) or toggles (509) the bit; a zero B clears it (508).
void op_or_flag_ref() {
  FarPtr byte = slot_far(slot(1));
  if (slot_int(slot())) poke8(byte, peek8(byte) | flag_bit(slot(1)));
  drop_slots(2);
}
void op_and_flag_ref() {
  FarPtr byte = slot_far(slot(1));
  if (!slot_int(slot())) poke8(byte, peek8(byte) & ~flag_bit(slot(1)));
  drop_slots(2);
}
void op_xor_flag_ref() {
  FarPtr byte = slot_far(slot(1));
  if (slot_int(slot())) poke8(byte, peek8(byte) ^ flag_bit(slot(1)));
  drop_slots(2);
}

void op_swap_ref_8() { swap_references<uint64_t>(); }
void op_swap_ref_4() { swap_references<uint32_t>(); }
void op_swap_ref_2() { swap_references<uint16_t>(); }
void op_swap_ref_1() { swap_references<uint8_t>(); }

}  // namespace qel
