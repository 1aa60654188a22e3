// Access through an address on the value stack: loads, stores, updates and
// exchanges of 1, 2, 4 and 8 bytes, and flag-bit references.  Any address
// is accepted; offsets wrap inside their segment.  All of them are hot
// handlers over a memory policy (machine/hot_memory.h).
#include "machine/dispatch.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "values/scalar_updates.h"
#include "values/variable_access.h"

namespace qel {

namespace {

// A (below the top) is the address, B (the top) the operand; pops both.
template <class Mem, typename U, U (*Op)(U, int32_t)>
HotRegs update_through_reference(HotRegs entry) {
  HotRegs r = entry;
  FarPtr target = slot_far(r.slot(1));
  if (Mem::out_of_reach(target, sizeof(U))) TAIL_CALL(Mem::retry(entry));
  update::apply<Mem, U, Op>(r, target);
  r.drop_slots();
  RETURN_NEXT(r);
}

// The value at the address on top replaces it; words may load signed.
template <class Mem, typename U, bool Signed = false>
HotRegs load_reference(HotRegs entry) {
  HotRegs r = entry;
  FarPtr source = slot_far(r.slot());
  if (Mem::out_of_reach(source, sizeof(U))) TAIL_CALL(Mem::retry(entry));
  U v = Mem::template peek_as<U>(source);
  if constexpr (sizeof(U) == 8) set_slot_bits(r.slot(), v);
  else if constexpr (Signed) r.set_top_int(int16_t(v));
  else r.set_top_int(int32_t(v));
  RETURN_NEXT(r);
}

template <class Mem, typename U>
HotRegs store_through_reference(HotRegs entry) {
  HotRegs r = entry;
  FarPtr target = slot_far(r.slot(1));
  if (Mem::out_of_reach(target, sizeof(U))) TAIL_CALL(Mem::retry(entry));
  Mem::poke_as(target, U(slot_bits(r.slot())));
  r.drop_slots(2);
  RETURN_NEXT(r);
}

// Adds 1 or -1 to the value at the address on top; pops it.
template <class Mem, typename U, int Delta>
HotRegs step_through_reference(HotRegs entry) {
  HotRegs r = entry;
  FarPtr target = r.pop_far();
  if (Mem::out_of_reach(target, sizeof(U))) TAIL_CALL(Mem::retry(entry));
  Mem::poke_as(target, U(Mem::template peek_as<U>(target) + uint32_t(Delta)));
  RETURN_NEXT(r);
}

template <class Mem, typename U>
HotRegs swap_references(HotRegs entry) {
  HotRegs r = entry;
  FarPtr a = slot_far(r.slot(1)), b = slot_far(r.slot());
  if (Mem::out_of_reach(a, sizeof(U)) || Mem::out_of_reach(b, sizeof(U))) TAIL_CALL(Mem::retry(entry));
  U va = Mem::template peek_as<U>(a), vb = Mem::template peek_as<U>(b);
  Mem::poke_as(a, vb);
  Mem::poke_as(b, va);
  r.drop_slots(2);
  RETURN_NEXT(r);
}

// A flag reference carries its bit number in slot byte 4.  A non-zero B
// sets (Or) or toggles (Xor) the bit; a zero B clears it (And).
enum class FlagOp { Or, And, Xor };
template <class Mem, FlagOp Op>
HotRegs update_flag_reference(HotRegs entry) {
  HotRegs r = entry;
  FarPtr byte = slot_far(r.slot(1));
  uint8_t bit = uint8_t(1u << (r.slot(1)[4] & 7));
  bool b = r.top_int() != 0;
  if constexpr (Op == FlagOp::Or) {
    if (b) Mem::poke8(byte, Mem::peek8(byte) | bit);
  } else if constexpr (Op == FlagOp::And) {
    if (!b) Mem::poke8(byte, Mem::peek8(byte) & ~bit);
  } else {
    if (b) Mem::poke8(byte, Mem::peek8(byte) ^ bit);
  }
  r.drop_slots(2);
  RETURN_NEXT(r);
}

}  // namespace

HOT_MEMORY_HANDLER(op_load_real_ref, load_reference, uint64_t)
HOT_MEMORY_HANDLER(op_load_long_ref, load_reference, uint32_t)
HOT_MEMORY_HANDLER(op_load_word_ref, load_reference, uint16_t, true)
HOT_MEMORY_HANDLER(op_load_uword_ref, load_reference, uint16_t)
HOT_MEMORY_HANDLER(op_load_byte_ref, load_reference, uint8_t)

HOT_MEMORY_HANDLER(op_store_real_ref, store_through_reference, uint64_t)
HOT_MEMORY_HANDLER(op_store_long_ref, store_through_reference, uint32_t)
HOT_MEMORY_HANDLER(op_store_word_ref, store_through_reference, uint16_t)
HOT_MEMORY_HANDLER(op_store_byte_ref, store_through_reference, uint8_t)

HOT_MEMORY_HANDLER(op_inc_int_ref, step_through_reference, uint32_t, 1)
HOT_MEMORY_HANDLER(op_dec_int_ref, step_through_reference, uint32_t, -1)
HOT_MEMORY_HANDLER(op_inc_word_ref, step_through_reference, uint16_t, 1)
HOT_MEMORY_HANDLER(op_dec_word_ref, step_through_reference, uint16_t, -1)
HOT_MEMORY_HANDLER(op_inc_byte_ref, step_through_reference, uint8_t, 1)
HOT_MEMORY_HANDLER(op_dec_byte_ref, step_through_reference, uint8_t, -1)

#define UPDATE_OPCODES(width, U)                                                                 \
  HOT_MEMORY_HANDLER(op_add_##width##_ref, update_through_reference, U, update::add)         \
  HOT_MEMORY_HANDLER(op_sub_##width##_ref, update_through_reference, U, update::sub)         \
  HOT_MEMORY_HANDLER(op_mul_##width##_ref, update_through_reference, U, update::mul)         \
  HOT_MEMORY_HANDLER(op_div_##width##_ref, update_through_reference, U, update::div)         \
  HOT_MEMORY_HANDLER(op_or_##width##_ref, update_through_reference, U, update::bit_or)       \
  HOT_MEMORY_HANDLER(op_and_##width##_ref, update_through_reference, U, update::bit_and)     \
  HOT_MEMORY_HANDLER(op_xor_##width##_ref, update_through_reference, U, update::bit_xor)     \
  HOT_MEMORY_HANDLER(op_shl_##width##_ref, update_through_reference, U, update::shl)         \
  HOT_MEMORY_HANDLER(op_shr_##width##_ref, update_through_reference, U, update::shr)
UPDATE_OPCODES(int, uint32_t)
UPDATE_OPCODES(word, uint16_t)
UPDATE_OPCODES(byte, uint8_t)
#undef UPDATE_OPCODES

HOT_MEMORY_HANDLER(op_or_flag_ref, update_flag_reference, FlagOp::Or)
HOT_MEMORY_HANDLER(op_and_flag_ref, update_flag_reference, FlagOp::And)
HOT_MEMORY_HANDLER(op_xor_flag_ref, update_flag_reference, FlagOp::Xor)

HOT_MEMORY_HANDLER(op_swap_ref_8, swap_references, uint64_t)
HOT_MEMORY_HANDLER(op_swap_ref_4, swap_references, uint32_t)
HOT_MEMORY_HANDLER(op_swap_ref_2, swap_references, uint16_t)
HOT_MEMORY_HANDLER(op_swap_ref_1, swap_references, uint8_t)

}  // namespace qel
