// Integer, word, byte and flag variables named by their operand pair:
// loads, stores, updates, literal stores, copies, exchanges and addresses,
// each in a global form and its local twin.  All of them are hot handlers.
//
// Stores take the low part of the integer without a range check; words
// load sign-extended, bytes zero-extended and flags as -1 for any
// non-zero byte.
#include "machine/dispatch.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "values/scalar_updates.h"
#include "values/variable_access.h"

namespace qel {

namespace {

int32_t flag_value(uint8_t b) { return b ? -1 : 0; }

}  // namespace

// Defines op_NAME_var (global) and op_NAME_var_local, both hot handlers
// over a memory policy (machine/hot_memory.h) running BODY on the U-sized
// variable `var` and the registers `r`.
#define VARIABLE_OP(name, table, U, body)                     \
  namespace {                                                 \
  template <class Mem, bool Local>                            \
  HotRegs name##_var(HotRegs entry) {                         \
    HotRegs r = entry;                                        \
    Far var = Local ? local_var(r) : global_var(r, table); \
    if (Mem::out_of_reach(var, sizeof(U))) TAIL_CALL(Mem::retry(entry)); \
    body;                                                     \
    RETURN_NEXT(r);                                                 \
  }                                                           \
  }                                                           \
  HOT_MEMORY_HANDLER(op_##name##_var, name##_var, false)      \
  HOT_MEMORY_HANDLER(op_##name##_var_local, name##_var, true)

// Integers (table B).
VARIABLE_OP(load_int, TABLE_B, uint32_t, r.push_int(int32_t(Mem::peek32(var))))
VARIABLE_OP(store_int, TABLE_B, uint32_t, Mem::poke32(var, uint32_t(r.pop_int())))
VARIABLE_OP(clear_int, TABLE_B, uint32_t, Mem::poke32(var, 0))
VARIABLE_OP(inc_int, TABLE_B, uint32_t, Mem::poke32(var, Mem::peek32(var) + 1))
VARIABLE_OP(dec_int, TABLE_B, uint32_t, Mem::poke32(var, Mem::peek32(var) - 1))
VARIABLE_OP(add_int, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::add>(r, var)))
VARIABLE_OP(sub_int, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::sub>(r, var)))
VARIABLE_OP(mul_int, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::mul>(r, var)))
VARIABLE_OP(div_int, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::div>(r, var)))
VARIABLE_OP(and_int, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::bit_and>(r, var)))
VARIABLE_OP(or_int, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::bit_or>(r, var)))
VARIABLE_OP(xor_int, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::bit_xor>(r, var)))
VARIABLE_OP(shl_int, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::shl>(r, var)))
VARIABLE_OP(shr_int, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::shr>(r, var)))
VARIABLE_OP(addr_int, TABLE_B, uint32_t, r.push_far(var))

// Words (table D).
VARIABLE_OP(load_word, TABLE_D, uint16_t, r.push_int(int16_t(Mem::peek16(var))))
VARIABLE_OP(store_word, TABLE_D, uint16_t, Mem::poke16(var, uint16_t(r.pop_int())))
VARIABLE_OP(clear_word, TABLE_D, uint16_t, Mem::poke16(var, 0))
VARIABLE_OP(inc_word, TABLE_D, uint16_t, Mem::poke16(var, uint16_t(Mem::peek16(var) + 1)))
VARIABLE_OP(dec_word, TABLE_D, uint16_t, Mem::poke16(var, uint16_t(Mem::peek16(var) - 1)))
VARIABLE_OP(add_word, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::add>(r, var)))
VARIABLE_OP(sub_word, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::sub>(r, var)))
VARIABLE_OP(mul_word, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::mul>(r, var)))
VARIABLE_OP(div_word, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::div>(r, var)))
VARIABLE_OP(and_word, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::bit_and>(r, var)))
VARIABLE_OP(or_word, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::bit_or>(r, var)))
VARIABLE_OP(xor_word, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::bit_xor>(r, var)))
VARIABLE_OP(shl_word, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::shl>(r, var)))
VARIABLE_OP(shr_word, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::shr>(r, var)))
VARIABLE_OP(addr_word, TABLE_D, uint16_t, r.push_far(var))

// Bytes (table E).
VARIABLE_OP(load_byte, TABLE_E, uint8_t, r.push_int(Mem::peek8(var)))
VARIABLE_OP(store_byte, TABLE_E, uint8_t, Mem::poke8(var, uint8_t(r.pop_int())))
VARIABLE_OP(clear_byte, TABLE_E, uint8_t, Mem::poke8(var, 0))
VARIABLE_OP(inc_byte, TABLE_E, uint8_t, Mem::poke8(var, uint8_t(Mem::peek8(var) + 1)))
VARIABLE_OP(dec_byte, TABLE_E, uint8_t, Mem::poke8(var, uint8_t(Mem::peek8(var) - 1)))
VARIABLE_OP(add_byte, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::add>(r, var)))
VARIABLE_OP(sub_byte, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::sub>(r, var)))
VARIABLE_OP(mul_byte, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::mul>(r, var)))
VARIABLE_OP(div_byte, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::div>(r, var)))
VARIABLE_OP(and_byte, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::bit_and>(r, var)))
VARIABLE_OP(or_byte, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::bit_or>(r, var)))
VARIABLE_OP(xor_byte, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::bit_xor>(r, var)))
VARIABLE_OP(shl_byte, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::shl>(r, var)))
VARIABLE_OP(shr_byte, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::shr>(r, var)))
VARIABLE_OP(addr_byte, TABLE_E, uint8_t, r.push_far(var))

// Flags (table C): the stored byte combined with the low byte of top.
VARIABLE_OP(load_flag, TABLE_C, uint8_t, r.push_int(flag_value(Mem::peek8(var))))
VARIABLE_OP(store_flag, TABLE_C, uint8_t, Mem::poke8(var, uint8_t(r.pop_int())))
VARIABLE_OP(clear_flag, TABLE_C, uint8_t, Mem::poke8(var, 0))
VARIABLE_OP(set_flag, TABLE_C, uint8_t, Mem::poke8(var, 0xFF))
VARIABLE_OP(and_flag, TABLE_C, uint8_t, (update::apply<Mem, uint8_t, update::bit_and>(r, var)))
VARIABLE_OP(or_flag, TABLE_C, uint8_t, (update::apply<Mem, uint8_t, update::bit_or>(r, var)))
VARIABLE_OP(xor_flag, TABLE_C, uint8_t, (update::apply<Mem, uint8_t, update::bit_xor>(r, var)))
VARIABLE_OP(addr_flag, TABLE_C, uint8_t, r.push_far(var))

// Reals (table A) without arithmetic; the updates are in real_variables.cpp.
VARIABLE_OP(load_real, TABLE_A, uint64_t, r.push_bits(Mem::peek64(var)))
VARIABLE_OP(store_real, TABLE_A, uint64_t, Mem::poke64(var, r.pop_bits()))
VARIABLE_OP(clear_real, TABLE_A, uint64_t, Mem::poke64(var, 0))
VARIABLE_OP(addr_real, TABLE_A, uint64_t, r.push_far(var))

#undef VARIABLE_OP

// Literal stores: the literal words come first, then the variable pair.
namespace {
template <class Mem, int Table, typename U, bool Local>
HotRegs store_literal(HotRegs entry) {
  HotRegs r = entry;
  U v;
  if constexpr (sizeof(U) == 8) v = r.fetch_quad();
  else if constexpr (sizeof(U) == 4) v = r.fetch_long();
  else v = U(r.fetch_word());
  Far var = Local ? local_var(r) : global_var(r, Table);
  if (Mem::out_of_reach(var, sizeof(U))) TAIL_CALL(Mem::retry(entry));
  Mem::poke_as(var, v);
  RETURN_NEXT(r);
}
}  // namespace
#define LITERAL_STORE(name, table, U)                                  \
  HOT_MEMORY_HANDLER(op_##name##_var, store_literal, table, U, false) \
  HOT_MEMORY_HANDLER(op_##name##_var_local, store_literal, table, U, true)
LITERAL_STORE(store_lit_real, TABLE_A, uint64_t)
LITERAL_STORE(store_lit_int, TABLE_B, uint32_t)
LITERAL_STORE(store_lit_word, TABLE_D, uint16_t)
LITERAL_STORE(store_lit_byte, TABLE_E, uint8_t)  // the low byte of a literal word
#undef LITERAL_STORE

// Copies (source pair, then destination pair) and exchanges.  The local
// twins take each variable from the table or the frame by its frame offset.
namespace {
template <class Mem, int Table, typename U, bool Local, bool Swap>
HotRegs copy_or_swap(HotRegs entry) {
  HotRegs r = entry;
  Far first = Local ? global_or_local_var(r, Table) : global_var(r, Table);
  Far second = Local ? global_or_local_var(r, Table) : global_var(r, Table);
  if (Mem::out_of_reach(first, sizeof(U)) || Mem::out_of_reach(second, sizeof(U))) TAIL_CALL(Mem::retry(entry));
  U value = Mem::template peek_as<U>(first);
  if constexpr (Swap) Mem::poke_as(first, Mem::template peek_as<U>(second));
  Mem::poke_as(second, value);
  RETURN_NEXT(r);
}
}  // namespace
#define TWO_VARIABLE_OP(name, table, U, swap)                                    \
  HOT_MEMORY_HANDLER(op_##name##_var, copy_or_swap, table, U, false, swap) \
  HOT_MEMORY_HANDLER(op_##name##_var_local, copy_or_swap, table, U, true, swap)
TWO_VARIABLE_OP(copy_real, TABLE_A, uint64_t, false)
TWO_VARIABLE_OP(copy_int, TABLE_B, uint32_t, false)
TWO_VARIABLE_OP(copy_flag, TABLE_C, uint8_t, false)
TWO_VARIABLE_OP(copy_word, TABLE_D, uint16_t, false)
TWO_VARIABLE_OP(copy_byte, TABLE_E, uint8_t, false)
TWO_VARIABLE_OP(swap_real, TABLE_A, uint64_t, true)
TWO_VARIABLE_OP(swap_int, TABLE_B, uint32_t, true)
TWO_VARIABLE_OP(swap_flag, TABLE_C, uint8_t, true)
TWO_VARIABLE_OP(swap_word, TABLE_D, uint16_t, true)
TWO_VARIABLE_OP(swap_byte, TABLE_E, uint8_t, true)
#undef TWO_VARIABLE_OP

// ---- Fused forms ----

// s = s + i: LOAD_INT_VAR i, ADD_INT_VAR s.  The slot the load would have
// pushed is written all the same, so memory is as the two would leave it.
namespace {
template <class Mem>
HotRegs load_add_int_var(HotRegs entry) {
  HotRegs r = entry;
  constexpr int kBytes = run_operand_bytes(Fused::LOAD_ADD_INT_VAR);
  if (r.run_wraps(kBytes)) TAIL_CALL(Mem::retry(entry));
  uint16_t table = table_seg(TABLE_B);
  Far source(table, r.run_word(0)), target(table, r.run_word(3));
  if (Mem::out_of_reach(source, 4) || Mem::out_of_reach(target, 4)) TAIL_CALL(Mem::retry(entry));
  uint32_t v = Mem::peek32(source);
  set_slot_int(r.slot(-1), int32_t(v));
  Mem::poke32(target, Mem::peek32(target) + v);
  r.skip_words(kBytes / 2);
  RETURN_NEXT(r);
}
}  // namespace
FUSED_MEMORY_HANDLER(op_load_add_int_var, LOAD_ADD_INT_VAR, load_add_int_var)

}  // namespace qel
