// Integer, word, byte and flag variables named by their operand pair:
// loads, stores, updates, literal stores, copies, exchanges and addresses,
// each in a global form and its local twin.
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

// Defines op_NAME_var (global) and op_NAME_var_local, both running BODY on
// the variable `var`.
#define VARIABLE_OP(name, table, body)                      \
  void op_##name##_var() {                                  \
    FarPtr var = global_var(table);                         \
    body;                                                   \
  }                                                         \
  void op_##name##_var_local() {                            \
    FarPtr var = local_var();                               \
    body;                                                   \
  }

// The same as hot handlers over a memory policy (machine/hot_memory.h):
// BODY works on the registers `r` and reads and writes the U-sized
// variable through Mem.
#define HOT_VARIABLE_OP(name, table, U, body)                      \
  namespace {                                                      \
  template <class Mem, bool Local>                                 \
  HotRegs name##_var(HotRegs entry) {                                  \
    HotRegs r = entry;                                             \
    FarPtr var = Local ? local_var(r) : global_var(r, table);      \
    if (Mem::wraps(var, sizeof(U))) return Mem::retry(entry);      \
    body;                                                          \
    return r;                                                      \
  }                                                                \
  }                                                                \
  HOT_MEMORY_HANDLER(op_##name##_var, name##_var, false)           \
  HOT_MEMORY_HANDLER(op_##name##_var_local, name##_var, true)

// Integers (table B).
HOT_VARIABLE_OP(load_int, TABLE_B, uint32_t, r.push_int(int32_t(Mem::peek32(var))))
VARIABLE_OP(store_int, TABLE_B, poke32(var, uint32_t(pop_int())))
VARIABLE_OP(clear_int, TABLE_B, poke32(var, 0))
VARIABLE_OP(inc_int, TABLE_B, poke32(var, peek32(var) + 1))
VARIABLE_OP(dec_int, TABLE_B, poke32(var, peek32(var) - 1))
HOT_VARIABLE_OP(add_int, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::add>(r, var)))
VARIABLE_OP(sub_int, TABLE_B, (update::apply<uint32_t, update::sub>(var)))
VARIABLE_OP(mul_int, TABLE_B, (update::apply<uint32_t, update::mul>(var)))
VARIABLE_OP(div_int, TABLE_B, (update::apply<uint32_t, update::div>(var)))
VARIABLE_OP(and_int, TABLE_B, (update::apply<uint32_t, update::bit_and>(var)))
VARIABLE_OP(or_int, TABLE_B, (update::apply<uint32_t, update::bit_or>(var)))
VARIABLE_OP(xor_int, TABLE_B, (update::apply<uint32_t, update::bit_xor>(var)))
VARIABLE_OP(shl_int, TABLE_B, (update::apply<uint32_t, update::shl>(var)))
VARIABLE_OP(shr_int, TABLE_B, (update::apply<uint32_t, update::shr>(var)))
VARIABLE_OP(addr_int, TABLE_B, push_far(var))

// Words (table D).
VARIABLE_OP(load_word, TABLE_D, push_int(int16_t(peek16(var))))
VARIABLE_OP(store_word, TABLE_D, poke16(var, uint16_t(pop_int())))
VARIABLE_OP(clear_word, TABLE_D, poke16(var, 0))
VARIABLE_OP(inc_word, TABLE_D, poke16(var, uint16_t(peek16(var) + 1)))
VARIABLE_OP(dec_word, TABLE_D, poke16(var, uint16_t(peek16(var) - 1)))
VARIABLE_OP(add_word, TABLE_D, (update::apply<uint16_t, update::add>(var)))
VARIABLE_OP(sub_word, TABLE_D, (update::apply<uint16_t, update::sub>(var)))
VARIABLE_OP(mul_word, TABLE_D, (update::apply<uint16_t, update::mul>(var)))
VARIABLE_OP(div_word, TABLE_D, (update::apply<uint16_t, update::div>(var)))
VARIABLE_OP(and_word, TABLE_D, (update::apply<uint16_t, update::bit_and>(var)))
VARIABLE_OP(or_word, TABLE_D, (update::apply<uint16_t, update::bit_or>(var)))
VARIABLE_OP(xor_word, TABLE_D, (update::apply<uint16_t, update::bit_xor>(var)))
VARIABLE_OP(shl_word, TABLE_D, (update::apply<uint16_t, update::shl>(var)))
VARIABLE_OP(shr_word, TABLE_D, (update::apply<uint16_t, update::shr>(var)))
VARIABLE_OP(addr_word, TABLE_D, push_far(var))

// Bytes (table E).
VARIABLE_OP(load_byte, TABLE_E, push_int(peek8(var)))
VARIABLE_OP(store_byte, TABLE_E, poke8(var, uint8_t(pop_int())))
VARIABLE_OP(clear_byte, TABLE_E, poke8(var, 0))
VARIABLE_OP(inc_byte, TABLE_E, poke8(var, uint8_t(peek8(var) + 1)))
VARIABLE_OP(dec_byte, TABLE_E, poke8(var, uint8_t(peek8(var) - 1)))
VARIABLE_OP(add_byte, TABLE_E, (update::apply<uint8_t, update::add>(var)))
VARIABLE_OP(sub_byte, TABLE_E, (update::apply<uint8_t, update::sub>(var)))
VARIABLE_OP(mul_byte, TABLE_E, (update::apply<uint8_t, update::mul>(var)))
VARIABLE_OP(div_byte, TABLE_E, (update::apply<uint8_t, update::div>(var)))
VARIABLE_OP(and_byte, TABLE_E, (update::apply<uint8_t, update::bit_and>(var)))
VARIABLE_OP(or_byte, TABLE_E, (update::apply<uint8_t, update::bit_or>(var)))
VARIABLE_OP(xor_byte, TABLE_E, (update::apply<uint8_t, update::bit_xor>(var)))
VARIABLE_OP(shl_byte, TABLE_E, (update::apply<uint8_t, update::shl>(var)))
VARIABLE_OP(shr_byte, TABLE_E, (update::apply<uint8_t, update::shr>(var)))
VARIABLE_OP(addr_byte, TABLE_E, push_far(var))

// Flags (table C): the stored byte combined with the low byte of top.
VARIABLE_OP(load_flag, TABLE_C, push_int(flag_value(peek8(var))))
VARIABLE_OP(store_flag, TABLE_C, poke8(var, uint8_t(pop_int())))
VARIABLE_OP(clear_flag, TABLE_C, poke8(var, 0))
VARIABLE_OP(set_flag, TABLE_C, poke8(var, 0xFF))
VARIABLE_OP(and_flag, TABLE_C, (update::apply<uint8_t, update::bit_and>(var)))
VARIABLE_OP(or_flag, TABLE_C, (update::apply<uint8_t, update::bit_or>(var)))
VARIABLE_OP(xor_flag, TABLE_C, (update::apply<uint8_t, update::bit_xor>(var)))
VARIABLE_OP(addr_flag, TABLE_C, push_far(var))

// Reals (table A) without arithmetic; the updates are in real_variables.cpp.
VARIABLE_OP(load_real, TABLE_A, push_bits(peek64(var)))
VARIABLE_OP(store_real, TABLE_A, poke64(var, pop_bits()))
VARIABLE_OP(clear_real, TABLE_A, poke64(var, 0))
VARIABLE_OP(addr_real, TABLE_A, push_far(var))

#undef VARIABLE_OP

// Literal stores: the literal words come first, then the variable pair.
void op_store_lit_real_var() {
  uint64_t v = fetch_quad();
  poke64(global_var(TABLE_A), v);
}
void op_store_lit_real_var_local() {
  uint64_t v = fetch_quad();
  poke64(local_var(), v);
}
void op_store_lit_int_var() {
  uint32_t v = fetch_long();
  poke32(global_var(TABLE_B), v);
}
void op_store_lit_int_var_local() {
  uint32_t v = fetch_long();
  poke32(local_var(), v);
}
void op_store_lit_word_var() {
  uint16_t v = fetch_word();
  poke16(global_var(TABLE_D), v);
}
void op_store_lit_word_var_local() {
  uint16_t v = fetch_word();
  poke16(local_var(), v);
}
void op_store_lit_byte_var() {
  uint16_t v = fetch_word();
  poke8(global_var(TABLE_E), uint8_t(v));
}
void op_store_lit_byte_var_local() {
  uint16_t v = fetch_word();
  poke8(local_var(), uint8_t(v));
}

// Copies (source pair, then destination pair) and exchanges.  The local
// twins take each variable from the table or the frame by its frame offset.
#define TWO_VARIABLE_OP(name, table, U, action)                  \
  void op_##name##_var() {                                       \
    FarPtr first = global_var(table);                            \
    action<U>(first, global_var(table));                         \
  }                                                              \
  void op_##name##_var_local() {                                 \
    FarPtr first = global_or_local_var(table);                   \
    action<U>(first, global_or_local_var(table));                \
  }

namespace {
template <typename U> void copy_to(FarPtr source, FarPtr target) { poke_as(target, peek_as<U>(source)); }
}  // namespace

TWO_VARIABLE_OP(copy_real, TABLE_A, uint64_t, copy_to)
TWO_VARIABLE_OP(copy_int, TABLE_B, uint32_t, copy_to)
TWO_VARIABLE_OP(copy_flag, TABLE_C, uint8_t, copy_to)
TWO_VARIABLE_OP(copy_word, TABLE_D, uint16_t, copy_to)
TWO_VARIABLE_OP(copy_byte, TABLE_E, uint8_t, copy_to)
TWO_VARIABLE_OP(swap_real, TABLE_A, uint64_t, swap_at)
TWO_VARIABLE_OP(swap_int, TABLE_B, uint32_t, swap_at)
TWO_VARIABLE_OP(swap_flag, TABLE_C, uint8_t, swap_at)
TWO_VARIABLE_OP(swap_word, TABLE_D, uint16_t, swap_at)
TWO_VARIABLE_OP(swap_byte, TABLE_E, uint8_t, swap_at)

#undef TWO_VARIABLE_OP

}  // namespace qel
