// Real variables and references updated with the machine's real
// arithmetic, and singles read and written through an address (hot
// handlers over a memory policy, machine/hot_memory.h).
#include "machine/dispatch.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "numbers/real.h"
#include "values/variable_access.h"

namespace qel {

namespace {

uint64_t plus_one(uint64_t v, uint64_t) { return real_add(v, kRealOne); }
uint64_t minus_one(uint64_t v, uint64_t) { return real_sub(v, kRealOne); }
uint64_t top_plus(uint64_t v, uint64_t top) { return real_add(top, v); }
uint64_t plus_top(uint64_t v, uint64_t top) { return real_add(v, top); }
uint64_t minus_top(uint64_t v, uint64_t top) { return real_sub(v, top); }
uint64_t top_times(uint64_t v, uint64_t top) { return real_mul(top, v); }
uint64_t over_top(uint64_t v, uint64_t top) { return real_div(v, top); }

// The variable := op(it, top), the top popped (Pops 1), or op(it, 0) with
// nothing popped (Pops 0).  Operands stay on the stack when the arithmetic
// fails.
template <class Mem, uint64_t (*Op)(uint64_t stored, uint64_t top), int Pops, bool Local>
HotRegs update_variable(HotRegs entry) {
  HotRegs r = entry;
  Far var = Local ? local_var(r) : global_var(r, TABLE_A);
  if (Mem::out_of_reach(var, 8)) TAIL_CALL(Mem::retry(entry));
  Mem::poke64(var, Op(Mem::peek64(var), Pops ? slot_bits(r.slot()) : 0));
  r.drop_slots(Pops);
  RETURN_NEXT(r);
}

// The same through the address in slot Pops (below the operand, if any);
// pops the address and the operand once the arithmetic has succeeded.
template <class Mem, uint64_t (*Op)(uint64_t, uint64_t), int Pops>
HotRegs update_reference(HotRegs entry) {
  HotRegs r = entry;
  FarPtr target = slot_far(r.slot(Pops));
  if (Mem::out_of_reach(target, 8)) TAIL_CALL(Mem::retry(entry));
  Mem::poke64(target, Op(Mem::peek64(target), Pops ? slot_bits(r.slot()) : 0));
  r.drop_slots(Pops + 1);
  RETURN_NEXT(r);
}

template <class Mem>
HotRegs load_single(HotRegs entry) {
  HotRegs r = entry;
  FarPtr at = slot_far(r.slot());
  if (Mem::out_of_reach(at, 4)) TAIL_CALL(Mem::retry(entry));
  set_slot_bits(r.slot(), SingleToReal(Mem::peek32(at)));
  RETURN_NEXT(r);
}
// Error 5 when the real is too large for a single.
template <class Mem>
HotRegs store_single(HotRegs entry) {
  HotRegs r = entry;
  FarPtr at = slot_far(r.slot(1));
  if (Mem::out_of_reach(at, 4)) TAIL_CALL(Mem::retry(entry));
  Mem::poke32(at, RealToSingle(slot_bits(r.slot())));
  r.drop_slots(2);
  RETURN_NEXT(r);
}

}  // namespace

#define REAL_VARIABLE_OP(name, op, pops)                                   \
  HOT_MEMORY_HANDLER(op_##name##_real_var, update_variable, op, pops, false) \
  HOT_MEMORY_HANDLER(op_##name##_real_var_local, update_variable, op, pops, true)
REAL_VARIABLE_OP(inc, plus_one, 0)
REAL_VARIABLE_OP(dec, minus_one, 0)
REAL_VARIABLE_OP(add, top_plus, 1)
REAL_VARIABLE_OP(sub, minus_top, 1)
REAL_VARIABLE_OP(mul, top_times, 1)
REAL_VARIABLE_OP(div, over_top, 1)
#undef REAL_VARIABLE_OP

HOT_MEMORY_HANDLER(op_inc_real_ref, update_reference, plus_one, 0)
HOT_MEMORY_HANDLER(op_dec_real_ref, update_reference, minus_one, 0)
HOT_MEMORY_HANDLER(op_add_real_ref, update_reference, plus_top, 1)
HOT_MEMORY_HANDLER(op_sub_real_ref, update_reference, minus_top, 1)
HOT_MEMORY_HANDLER(op_mul_real_ref, update_reference, top_times, 1)
HOT_MEMORY_HANDLER(op_div_real_ref, update_reference, over_top, 1)

HOT_MEMORY_HANDLER(op_load_single_ref, load_single)
HOT_MEMORY_HANDLER(op_store_single_ref, store_single)

}  // namespace qel
