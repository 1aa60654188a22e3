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
#include "values/variable_steps.h"

namespace qel {

// The loads, stores, updates, literal stores and addresses, global and
// local, from their steps (values/variable_steps.h).
STEP_MEMORY_HANDLERS_AND_LOCAL(op_load_int_var, OP_LOAD_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_store_int_var, OP_STORE_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_clear_int_var, OP_CLEAR_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_inc_int_var, OP_INC_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_dec_int_var, OP_DEC_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_add_int_var, OP_ADD_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_sub_int_var, OP_SUB_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_mul_int_var, OP_MUL_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_div_int_var, OP_DIV_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_and_int_var, OP_AND_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_or_int_var, OP_OR_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_xor_int_var, OP_XOR_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_shl_int_var, OP_SHL_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_shr_int_var, OP_SHR_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_addr_int_var, OP_ADDR_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_load_word_var, OP_LOAD_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_store_word_var, OP_STORE_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_clear_word_var, OP_CLEAR_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_inc_word_var, OP_INC_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_dec_word_var, OP_DEC_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_add_word_var, OP_ADD_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_sub_word_var, OP_SUB_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_mul_word_var, OP_MUL_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_div_word_var, OP_DIV_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_and_word_var, OP_AND_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_or_word_var, OP_OR_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_xor_word_var, OP_XOR_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_shl_word_var, OP_SHL_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_shr_word_var, OP_SHR_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_addr_word_var, OP_ADDR_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_load_byte_var, OP_LOAD_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_store_byte_var, OP_STORE_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_clear_byte_var, OP_CLEAR_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_inc_byte_var, OP_INC_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_dec_byte_var, OP_DEC_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_add_byte_var, OP_ADD_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_sub_byte_var, OP_SUB_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_mul_byte_var, OP_MUL_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_div_byte_var, OP_DIV_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_and_byte_var, OP_AND_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_or_byte_var, OP_OR_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_xor_byte_var, OP_XOR_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_shl_byte_var, OP_SHL_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_shr_byte_var, OP_SHR_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_addr_byte_var, OP_ADDR_BYTE_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_load_flag_var, OP_LOAD_FLAG_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_store_flag_var, OP_STORE_FLAG_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_clear_flag_var, OP_CLEAR_FLAG_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_set_flag_var, OP_SET_FLAG_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_and_flag_var, OP_AND_FLAG_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_or_flag_var, OP_OR_FLAG_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_xor_flag_var, OP_XOR_FLAG_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_addr_flag_var, OP_ADDR_FLAG_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_load_real_var, OP_LOAD_REAL_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_store_real_var, OP_STORE_REAL_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_clear_real_var, OP_CLEAR_REAL_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_addr_real_var, OP_ADDR_REAL_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_store_lit_real_var, OP_STORE_LIT_REAL_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_store_lit_int_var, OP_STORE_LIT_INT_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_store_lit_word_var, OP_STORE_LIT_WORD_VAR)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_store_lit_byte_var, OP_STORE_LIT_BYTE_VAR)

// Copies (source pair, then destination pair) and exchanges.  The local
// twins take each variable from the table or the frame by its frame offset.
namespace {
// Exchanges or copies two variables of one table without using the value stack: both addresses
// come from the operand pairs, so no slot is read or dropped. Table picks the variable table, U
// the number of bytes moved, Local the way each pair is resolved, and Swap whether the first
// variable is written as well. All four are fixed at compile time, so each opcode gets its own
// instance.
template <class Mem, int Table, typename U, bool Local, bool Swap>
HotRegs copy_or_swap(HotRegs entry) {
  // Work goes on in a copy, because the retry below needs the registers as they were on entry.
  HotRegs r = entry;
  // The two lookups are the same call on the same r, and differ only because the first moves r
  // past its operand pair. They must stay two statements in this order: as arguments of one call
  // their order would be unspecified, and source and destination could trade places.
  Far first = Local ? global_or_local_var(r, Table) : global_var(r, Table);
  Far second = Local ? global_or_local_var(r, Table) : global_var(r, Table);
  // Both addresses are tested before anything is written, so a retry never starts from a half-done
  // exchange. It gets entry and not r, since r has already moved past the operand pairs and the
  // retried handler has to read them again.
  if (Mem::out_of_reach(first, sizeof(U)) || Mem::out_of_reach(second, sizeof(U))) TAIL_CALL(Mem::retry(entry));
  // The first value is held here before any write. With 3 in the first variable and 7 in the
  // second, value is 3; a swap then writes 7 to the first and 3 to the second, while a copy leaves
  // 3 in both.
  U value = Mem::template peek_as<U>(first);
  // Must come before the write to second, which destroys the value read here. When both pairs name
  // the same variable, it is written back with its own value.
  if constexpr (Swap) Mem::poke_as(first, Mem::template peek_as<U>(second));
  Mem::poke_as(second, value);
  RETURN_NEXT(r);
}
}  // namespace
// Makes the global handler and its local twin from one line, so the two can't differ in table or
// width: copy_int gives op_copy_int_var and op_copy_int_var_local.
#define TWO_VARIABLE_OP(name, table, U, swap)                                    \
  HOT_MEMORY_HANDLER(op_##name##_var, copy_or_swap, table, U, false, swap) \
  HOT_MEMORY_HANDLER(op_##name##_var_local, copy_or_swap, table, U, true, swap)
// U must match the element width of its table, as a wider type would also overwrite the bytes
// after the variable. Values move as raw bits: a real travels as a uint64_t with no floating-point
// conversion, and a flag byte of 1 is copied as 1, not turned into the -1 that a load would give.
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

}  // namespace qel
