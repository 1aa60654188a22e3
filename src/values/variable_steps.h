// The steps (machine/steps.h) of the integer, word, byte, flag and real
// variables named by their operand pair: loads, stores, updates, literal
// stores and addresses, each in a global form and its local twin.
//
// Stores take the low part of the integer without a range check; words
// load sign-extended, bytes zero-extended and flags as -1 for any non-zero
// byte.
#pragma once

#include <cstdint>

#include "machine/steps.h"
#include "values/scalar_updates.h"
#include "values/variable_access.h"

namespace qel {

// The variable of an instruction whose operands `at` name it: a global in
// the table's storage, or a local twin's slot at csp + frame offset.
template <int Table, bool Local, class Operands>
inline Far variable(Operands at) {
  if constexpr (Local) return Far(M.stack_seg, uint16_t(M.csp + at.word(1)));
  else return Far(table_seg(Table), at.word(0));
}

inline int32_t flag_value(uint8_t b) { return b ? -1 : 0; }

// Step of opcode OP and its local twin OP_LOCAL, running BODY on the
// U-sized variable `var` and the registers `r`.
#define VARIABLE_STEP(OP, table, U, body) VARIABLE_STEP_THAT(OP, table, U, true, body)
// The same for an opcode that only takes the variable's address.
#define ADDRESS_STEP(OP, table) VARIABLE_STEP_THAT(OP, table, uint8_t, false, r.push_far(var))
#define VARIABLE_STEP_THAT(OP, table, U, accesses, body)                             \
  template <bool Local>                                                             \
  struct OP##_STEP {                                                                \
    template <class Mem, class Operands>                                            \
    [[gnu::always_inline]] static Outcome run([[maybe_unused]] HotRegs& r, Operands at) { \
      Far var = variable<table, Local>(at);                                         \
      if (accesses && Mem::out_of_reach(var, sizeof(U))) return Outcome::kOutOfReach; \
      body;                                                                         \
      return Outcome::kNext;                                                        \
    }                                                                               \
  };                                                                                \
  template <> struct Step<Op::OP> : OP##_STEP<false> {};                            \
  template <> struct Step<Op::OP##_LOCAL> : OP##_STEP<true> {};

// Integers (table B).
VARIABLE_STEP(OP_LOAD_INT_VAR, TABLE_B, uint32_t, r.push_int(int32_t(Mem::peek32(var))))
VARIABLE_STEP(OP_STORE_INT_VAR, TABLE_B, uint32_t, Mem::poke32(var, uint32_t(r.pop_int())))
VARIABLE_STEP(OP_CLEAR_INT_VAR, TABLE_B, uint32_t, Mem::poke32(var, 0))
VARIABLE_STEP(OP_INC_INT_VAR, TABLE_B, uint32_t, Mem::poke32(var, Mem::peek32(var) + 1))
VARIABLE_STEP(OP_DEC_INT_VAR, TABLE_B, uint32_t, Mem::poke32(var, Mem::peek32(var) - 1))
VARIABLE_STEP(OP_ADD_INT_VAR, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::add>(r, var)))
VARIABLE_STEP(OP_SUB_INT_VAR, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::sub>(r, var)))
VARIABLE_STEP(OP_MUL_INT_VAR, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::mul>(r, var)))
VARIABLE_STEP(OP_DIV_INT_VAR, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::div>(r, var)))
VARIABLE_STEP(OP_AND_INT_VAR, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::bit_and>(r, var)))
VARIABLE_STEP(OP_OR_INT_VAR, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::bit_or>(r, var)))
VARIABLE_STEP(OP_XOR_INT_VAR, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::bit_xor>(r, var)))
VARIABLE_STEP(OP_SHL_INT_VAR, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::shl>(r, var)))
VARIABLE_STEP(OP_SHR_INT_VAR, TABLE_B, uint32_t, (update::apply<Mem, uint32_t, update::shr>(r, var)))
ADDRESS_STEP(OP_ADDR_INT_VAR, TABLE_B)

// Words (table D).
VARIABLE_STEP(OP_LOAD_WORD_VAR, TABLE_D, uint16_t, r.push_int(int16_t(Mem::peek16(var))))
VARIABLE_STEP(OP_STORE_WORD_VAR, TABLE_D, uint16_t, Mem::poke16(var, uint16_t(r.pop_int())))
VARIABLE_STEP(OP_CLEAR_WORD_VAR, TABLE_D, uint16_t, Mem::poke16(var, 0))
VARIABLE_STEP(OP_INC_WORD_VAR, TABLE_D, uint16_t, Mem::poke16(var, uint16_t(Mem::peek16(var) + 1)))
VARIABLE_STEP(OP_DEC_WORD_VAR, TABLE_D, uint16_t, Mem::poke16(var, uint16_t(Mem::peek16(var) - 1)))
VARIABLE_STEP(OP_ADD_WORD_VAR, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::add>(r, var)))
VARIABLE_STEP(OP_SUB_WORD_VAR, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::sub>(r, var)))
VARIABLE_STEP(OP_MUL_WORD_VAR, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::mul>(r, var)))
VARIABLE_STEP(OP_DIV_WORD_VAR, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::div>(r, var)))
VARIABLE_STEP(OP_AND_WORD_VAR, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::bit_and>(r, var)))
VARIABLE_STEP(OP_OR_WORD_VAR, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::bit_or>(r, var)))
VARIABLE_STEP(OP_XOR_WORD_VAR, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::bit_xor>(r, var)))
VARIABLE_STEP(OP_SHL_WORD_VAR, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::shl>(r, var)))
VARIABLE_STEP(OP_SHR_WORD_VAR, TABLE_D, uint16_t, (update::apply<Mem, uint16_t, update::shr>(r, var)))
ADDRESS_STEP(OP_ADDR_WORD_VAR, TABLE_D)

// Bytes (table E).
VARIABLE_STEP(OP_LOAD_BYTE_VAR, TABLE_E, uint8_t, r.push_int(Mem::peek8(var)))
VARIABLE_STEP(OP_STORE_BYTE_VAR, TABLE_E, uint8_t, Mem::poke8(var, uint8_t(r.pop_int())))
VARIABLE_STEP(OP_CLEAR_BYTE_VAR, TABLE_E, uint8_t, Mem::poke8(var, 0))
VARIABLE_STEP(OP_INC_BYTE_VAR, TABLE_E, uint8_t, Mem::poke8(var, uint8_t(Mem::peek8(var) + 1)))
VARIABLE_STEP(OP_DEC_BYTE_VAR, TABLE_E, uint8_t, Mem::poke8(var, uint8_t(Mem::peek8(var) - 1)))
VARIABLE_STEP(OP_ADD_BYTE_VAR, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::add>(r, var)))
VARIABLE_STEP(OP_SUB_BYTE_VAR, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::sub>(r, var)))
VARIABLE_STEP(OP_MUL_BYTE_VAR, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::mul>(r, var)))
VARIABLE_STEP(OP_DIV_BYTE_VAR, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::div>(r, var)))
VARIABLE_STEP(OP_AND_BYTE_VAR, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::bit_and>(r, var)))
VARIABLE_STEP(OP_OR_BYTE_VAR, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::bit_or>(r, var)))
VARIABLE_STEP(OP_XOR_BYTE_VAR, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::bit_xor>(r, var)))
VARIABLE_STEP(OP_SHL_BYTE_VAR, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::shl>(r, var)))
VARIABLE_STEP(OP_SHR_BYTE_VAR, TABLE_E, uint8_t, (update::apply<Mem, uint8_t, update::shr>(r, var)))
ADDRESS_STEP(OP_ADDR_BYTE_VAR, TABLE_E)

// Flags (table C): the stored byte combined with the low byte of top.
VARIABLE_STEP(OP_LOAD_FLAG_VAR, TABLE_C, uint8_t, r.push_int(flag_value(Mem::peek8(var))))
VARIABLE_STEP(OP_STORE_FLAG_VAR, TABLE_C, uint8_t, Mem::poke8(var, uint8_t(r.pop_int())))
VARIABLE_STEP(OP_CLEAR_FLAG_VAR, TABLE_C, uint8_t, Mem::poke8(var, 0))
VARIABLE_STEP(OP_SET_FLAG_VAR, TABLE_C, uint8_t, Mem::poke8(var, 0xFF))
VARIABLE_STEP(OP_AND_FLAG_VAR, TABLE_C, uint8_t, (update::apply<Mem, uint8_t, update::bit_and>(r, var)))
VARIABLE_STEP(OP_OR_FLAG_VAR, TABLE_C, uint8_t, (update::apply<Mem, uint8_t, update::bit_or>(r, var)))
VARIABLE_STEP(OP_XOR_FLAG_VAR, TABLE_C, uint8_t, (update::apply<Mem, uint8_t, update::bit_xor>(r, var)))
ADDRESS_STEP(OP_ADDR_FLAG_VAR, TABLE_C)

// Reals (table A) without arithmetic; the updates are in real_variables.cpp.
VARIABLE_STEP(OP_LOAD_REAL_VAR, TABLE_A, uint64_t, r.push_bits(Mem::peek64(var)))
VARIABLE_STEP(OP_STORE_REAL_VAR, TABLE_A, uint64_t, Mem::poke64(var, r.pop_bits()))
VARIABLE_STEP(OP_CLEAR_REAL_VAR, TABLE_A, uint64_t, Mem::poke64(var, 0))
ADDRESS_STEP(OP_ADDR_REAL_VAR, TABLE_A)

#undef ADDRESS_STEP
#undef VARIABLE_STEP
#undef VARIABLE_STEP_THAT

// Literal stores: the literal words come first, then the variable pair.
template <int Table, typename U, bool Local>
struct LiteralStore {
  static constexpr unsigned kWords = sizeof(U) < 2 ? 1 : sizeof(U) / 2;
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs&, Operands at) {
    U v;
    if constexpr (sizeof(U) == 8) v = at.quad_word(0);
    else if constexpr (sizeof(U) == 4) v = at.long_word(0);
    else v = U(at.word(0));
    Far var = Local ? Far(M.stack_seg, uint16_t(M.csp + at.word(kWords + 1))) : Far(table_seg(Table), at.word(kWords));
    if (Mem::out_of_reach(var, sizeof(U))) return Outcome::kOutOfReach;
    Mem::poke_as(var, v);
    return Outcome::kNext;
  }
};
#define LITERAL_STORE_STEP(OP, table, U)                                    \
  template <> struct Step<Op::OP> : LiteralStore<table, U, false> {};      \
  template <> struct Step<Op::OP##_LOCAL> : LiteralStore<table, U, true> {};
LITERAL_STORE_STEP(OP_STORE_LIT_REAL_VAR, TABLE_A, uint64_t)
LITERAL_STORE_STEP(OP_STORE_LIT_INT_VAR, TABLE_B, uint32_t)
LITERAL_STORE_STEP(OP_STORE_LIT_WORD_VAR, TABLE_D, uint16_t)
LITERAL_STORE_STEP(OP_STORE_LIT_BYTE_VAR, TABLE_E, uint8_t)  // the low byte of a literal word
#undef LITERAL_STORE_STEP

}  // namespace qel
