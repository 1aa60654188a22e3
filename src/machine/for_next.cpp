// FOR and NEXT over integer, word, byte and real variables.
//
// A FOR pops its initial value, limit and (STEP forms) step, stores the
// initial value and either skips the loop (to its third operand, behind
// the NEXT) or pushes a record holding the limit and step, ending in a tag
// of 2 minus the record size.  The NEXT steps the variable and jumps back
// to the body (its third operand) or removes the record.  Operands of
// both: variable, frame offset, target.
//
// All of them are hot handlers over a memory policy (machine/hot_memory.h);
// the NEXT ones are made from their steps (machine/for_next_steps.h).  A
// FOR record never runs past the segment end (the stack check keeps it
// below the processor stack).
#include "machine/control_stack.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/for_next_steps.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "machine/procedures.h"
#include "numbers/real.h"
#include "startup/program_file.h"
#include "startup/symbol_tables.h"

namespace qel {

namespace {

// The FOR's variable: a global of the table, or a local at csp + frame offset.
template <int Table, bool Local>
inline Far for_variable(HotRegs& r) {
  if constexpr (Local) {
    r.skip_words(1);
    return Far(M.stack_seg, uint16_t(M.csp + r.fetch_word()));
  } else {
    uint16_t symbol = r.code_word(r.ip);
    r.skip_words(2);
    return Far(table_seg(Table), symbol);
  }
}

// The FOR enters the loop: a record of `size` bytes goes on the stack (the
// caller fills it) and the body follows.
template <class Mem>
inline uint16_t push_for_record(HotRegs& r, int size) {
  if (uint32_t(M.csp) + uint32_t(size) + kForMargin > M.sp) raise(kErrStackOverflow);
  uint16_t at = M.csp;
  M.csp = uint16_t(M.csp + size);
  Mem::poke16(M.stack_seg, uint16_t(M.csp - 2), uint16_t(2 - size));
  r.skip_words(1);
  M.current_statement = r.ip;
  M.statement_csp = M.csp;
  return at;
}
inline HotRegs skip_loop(HotRegs& r) {
  r.ip = r.code_word(r.ip);
  return r;
}

template <class Mem, bool Local, class W, int Direction>
HotRegs for_count(HotRegs entry) {
  using V = typename W::Value;
  HotRegs r = entry;
  V limit = V(r.pop_int()), initial = V(r.pop_int());
  Far var = for_variable<W::kTable, Local>(r);
  if (Mem::out_of_reach(var, sizeof(V))) TAIL_CALL(Mem::retry(entry));
  Mem::poke_as(var, typename W::Bits(initial));
  if (Direction > 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  Mem::poke_as(Far(M.stack_seg, push_for_record<Mem>(r, W::kRecord.plain)), typename W::Limit(limit));
  RETURN_NEXT(r);
}

template <class Mem, bool Local, class W>
HotRegs for_step(HotRegs entry) {
  using V = typename W::Value;
  using B = typename W::Bits;
  HotRegs r = entry;
  V step = V(r.pop_int()), limit = V(r.pop_int()), initial = V(r.pop_int());
  Far var = for_variable<W::kTable, Local>(r);
  if (Mem::out_of_reach(var, sizeof(V))) TAIL_CALL(Mem::retry(entry));
  Mem::poke_as(var, B(initial));
  if (step >= 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  uint16_t at = push_for_record<Mem>(r, W::kRecord.step);
  Mem::poke_as(Far(M.stack_seg, at), B(step));
  Mem::poke_as(Far(M.stack_seg, uint16_t(at + sizeof(V))), B(limit));
  RETURN_NEXT(r);
}

// ---- STEP over bytes: the step is a signed byte, packed with the limit
// into one word, and the end of the loop is the byte addition's carry ----
template <class Mem, bool Local>
HotRegs for_byte_step(HotRegs r) {
  int8_t step = int8_t(r.pop_int());
  uint8_t limit = uint8_t(r.pop_int()), initial = uint8_t(r.pop_int());
  Mem::poke8(for_variable<TABLE_E, Local>(r), initial);
  if (step >= 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  uint16_t at = push_for_record<Mem>(r, kByteForRecord.step);
  Mem::poke16(M.stack_seg, at, uint16_t(uint8_t(step) | limit << 8));
  RETURN_NEXT(r);
}

// ---- reals (table A), in the order of real comparisons ----
constexpr uint64_t kRealZero = 0;

template <class Mem, bool Local, int Direction>
HotRegs for_real(HotRegs entry) {
  HotRegs r = entry;
  uint64_t limit = r.pop_bits(), initial = r.pop_bits();
  Far var = for_variable<TABLE_A, Local>(r);
  if (Mem::out_of_reach(var, 8)) TAIL_CALL(Mem::retry(entry));
  Mem::poke64(var, initial);
  if (Direction > 0 ? real_gt(initial, limit) : real_lt(initial, limit)) RETURN_NEXT(skip_loop(r));
  Mem::poke64(M.stack_seg, push_for_record<Mem>(r, kRealForRecord.plain), limit);
  RETURN_NEXT(r);
}

template <class Mem, bool Local>
HotRegs for_real_step(HotRegs entry) {
  HotRegs r = entry;
  uint64_t step = r.pop_bits(), limit = r.pop_bits(), initial = r.pop_bits();
  Far var = for_variable<TABLE_A, Local>(r);
  if (Mem::out_of_reach(var, 8)) TAIL_CALL(Mem::retry(entry));
  Mem::poke64(var, initial);
  if (real_ge(step, kRealZero) ? real_gt(initial, limit) : real_lt(initial, limit)) RETURN_NEXT(skip_loop(r));
  uint16_t at = push_for_record<Mem>(r, kRealForRecord.step);
  Mem::poke64(M.stack_seg, at, step);
  Mem::poke64(M.stack_seg, uint16_t(at + 8), limit);
  RETURN_NEXT(r);
}

}  // namespace

#define FOR_NEXT_PAIR(name, fn, ...)                               \
  HOT_MEMORY_HANDLER(name, fn, false __VA_OPT__(, ) __VA_ARGS__) \
  HOT_MEMORY_HANDLER(name##_local, fn, true __VA_OPT__(, ) __VA_ARGS__)
FOR_NEXT_PAIR(op_for_int, for_count, IntLoop, 1)
FOR_NEXT_PAIR(op_for_int_down, for_count, IntLoop, -1)
FOR_NEXT_PAIR(op_for_int_step, for_step, IntLoop)
FOR_NEXT_PAIR(op_for_word, for_count, WordLoop, 1)
FOR_NEXT_PAIR(op_for_word_down, for_count, WordLoop, -1)
FOR_NEXT_PAIR(op_for_word_step, for_step, WordLoop)
FOR_NEXT_PAIR(op_for_byte, for_count, ByteLoop, 1)
FOR_NEXT_PAIR(op_for_byte_down, for_count, ByteLoop, -1)
FOR_NEXT_PAIR(op_for_byte_step, for_byte_step)
FOR_NEXT_PAIR(op_for_real, for_real, 1)
FOR_NEXT_PAIR(op_for_real_down, for_real, -1)
FOR_NEXT_PAIR(op_for_real_step, for_real_step)
#undef FOR_NEXT_PAIR

// The NEXT opcodes, from their steps (machine/for_next_steps.h).
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_int, OP_NEXT_INT)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_int_down, OP_NEXT_INT_DOWN)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_int_step, OP_NEXT_INT_STEP)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_word, OP_NEXT_WORD)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_word_down, OP_NEXT_WORD_DOWN)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_word_step, OP_NEXT_WORD_STEP)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_byte, OP_NEXT_BYTE)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_byte_down, OP_NEXT_BYTE_DOWN)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_byte_step, OP_NEXT_BYTE_STEP)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_real, OP_NEXT_REAL)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_real_down, OP_NEXT_REAL_DOWN)
STEP_MEMORY_HANDLERS_AND_LOCAL(op_next_real_step, OP_NEXT_REAL_STEP)

}  // namespace qel
