// Real variables and references updated with the machine's real
// arithmetic, and singles read and written through an address.
#include "machine/dispatch.h"
#include "machine/machine.h"
#include "numbers/real.h"
#include "values/variable_access.h"

namespace qel {

namespace {

// The real at p := op(it, top); the top is popped.  Operands stay on the
// stack when the arithmetic fails.
template <uint64_t (*Op)(uint64_t stored, uint64_t top)> void update_real(FarPtr p) {
  poke64(p, Op(peek64(p), slot_bits(slot())));
  drop_slots();
}

uint64_t plus_one(uint64_t v, uint64_t) { return real_add(v, kRealOne); }
uint64_t minus_one(uint64_t v, uint64_t) { return real_sub(v, kRealOne); }
uint64_t top_plus(uint64_t v, uint64_t top) { return real_add(top, v); }
uint64_t plus_top(uint64_t v, uint64_t top) { return real_add(v, top); }
uint64_t minus_top(uint64_t v, uint64_t top) { return real_sub(v, top); }
uint64_t top_times(uint64_t v, uint64_t top) { return real_mul(top, v); }
uint64_t over_top(uint64_t v, uint64_t top) { return real_div(v, top); }

// Adds 1 or -1 to the real at p; nothing is popped.
template <uint64_t (*Op)(uint64_t, uint64_t)> void step_real(FarPtr p) { poke64(p, Op(peek64(p), 0)); }

// A (below the top) is the address, B the operand; pops both.
template <uint64_t (*Op)(uint64_t, uint64_t)> void update_real_reference() {
  FarPtr target = slot_far(slot(1));
  update_real<Op>(target);
  drop_slots();
}

}  // namespace

void op_inc_real_var() { step_real<plus_one>(global_var(TABLE_A)); }
void op_inc_real_var_local() { step_real<plus_one>(local_var()); }
void op_dec_real_var() { step_real<minus_one>(global_var(TABLE_A)); }
void op_dec_real_var_local() { step_real<minus_one>(local_var()); }
void op_add_real_var() { update_real<top_plus>(global_var(TABLE_A)); }
void op_add_real_var_local() { update_real<top_plus>(local_var()); }
void op_sub_real_var() { update_real<minus_top>(global_var(TABLE_A)); }
void op_sub_real_var_local() { update_real<minus_top>(local_var()); }
void op_mul_real_var() { update_real<top_times>(global_var(TABLE_A)); }
void op_mul_real_var_local() { update_real<top_times>(local_var()); }
void op_div_real_var() { update_real<over_top>(global_var(TABLE_A)); }
void op_div_real_var_local() { update_real<over_top>(local_var()); }

// The address is popped only once the arithmetic has succeeded.
void op_inc_real_ref() {
  step_real<plus_one>(slot_far(slot()));
  drop_slots();
}
void op_dec_real_ref() {
  step_real<minus_one>(slot_far(slot()));
  drop_slots();
}
void op_add_real_ref() { update_real_reference<plus_top>(); }
void op_sub_real_ref() { update_real_reference<minus_top>(); }
void op_mul_real_ref() { update_real_reference<top_times>(); }
void op_div_real_ref() { update_real_reference<over_top>(); }

void op_load_single_ref() { set_slot_bits(slot(), SingleToReal(peek32(slot_far(slot())))); }
// Error 5 when the real is too large for a single.
void op_store_single_ref() {
  poke32(slot_far(slot(1)), RealToSingle(slot_bits(slot())));
  drop_slots(2);
}

}  // namespace qel
