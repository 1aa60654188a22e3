// FOR and NEXT over integer, word, byte and real variables.
//
// A FOR pops its initial value, limit and (STEP forms) step, stores the
// initial value and either skips the loop (to its third operand, behind
// the NEXT) or pushes a record holding the limit and step, ending in a tag
// of 2 minus the record size.  The NEXT steps the variable and jumps back
// to the body (its third operand) or removes the record.  Operands of
// both: variable, frame offset, target.
//
// All of them are hot handlers over a memory policy (machine/hot_memory.h).
// A FOR record never runs past the segment end (the stack check keeps it
// below the processor stack); a NEXT checks its record, since csp may be
// below the record size when the program jumped into a loop.
#include "machine/control_stack.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "machine/procedures.h"
#include "numbers/real.h"
#include "startup/program_file.h"
#include "startup/symbol_tables.h"

namespace qel {

namespace {

// The loop variable: a global of the table, or a local at csp + frame offset.
template <int Table, bool Local>
inline Far loop_variable(HotRegs& r) {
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

// The NEXT goes on with the body, or leaves the loop and removes the record.
inline HotRegs next_or_leave(HotRegs& r, bool again, int size) {
  if (again) {
    r.ip = r.code_word(r.ip);
    return r;
  }
  M.csp = uint16_t(M.csp - size);
  r.skip_words(1);
  M.current_statement = r.ip;
  M.statement_csp = M.csp;
  return r;
}

inline uint16_t record(int size) { return uint16_t(M.csp - size); }

// ---- 32-bit integers (table B) ----
template <class Mem, bool Local, int Direction>
HotRegs for_int(HotRegs entry) {
  HotRegs r = entry;
  int32_t limit = r.pop_int(), initial = r.pop_int();
  Far var = loop_variable<TABLE_B, Local>(r);
  if (Mem::wraps(var, 4)) TAIL_CALL(Mem::retry(entry));
  Mem::poke32(var, uint32_t(initial));
  if (Direction > 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  Mem::poke32(M.stack_seg, push_for_record<Mem>(r, 6), uint32_t(limit));
  RETURN_NEXT(r);
}

template <class Mem, bool Local>
HotRegs for_int_step(HotRegs entry) {
  HotRegs r = entry;
  int32_t step = r.pop_int(), limit = r.pop_int(), initial = r.pop_int();
  Far var = loop_variable<TABLE_B, Local>(r);
  if (Mem::wraps(var, 4)) TAIL_CALL(Mem::retry(entry));
  Mem::poke32(var, uint32_t(initial));
  if (step >= 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  uint16_t at = push_for_record<Mem>(r, 10);
  Mem::poke32(M.stack_seg, at, uint32_t(step));
  Mem::poke32(M.stack_seg, uint16_t(at + 4), uint32_t(limit));
  RETURN_NEXT(r);
}

template <class Mem, bool Local, int Direction>
HotRegs next_int(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_B, Local>(r);
  uint16_t at = record(6);
  if (Mem::wraps(var, 4) || Mem::wraps(M.stack_seg, at, 6)) TAIL_CALL(Mem::retry(entry));
  int32_t limit = int32_t(Mem::peek32(M.stack_seg, at));
  int32_t value;
  bool overflow = __builtin_add_overflow(int32_t(Mem::peek32(var)), Direction, &value);
  Mem::poke32(var, uint32_t(value));
  RETURN_NEXT(next_or_leave(r, !overflow && (Direction > 0 ? value <= limit : value >= limit), 6));
}

template <class Mem, bool Local>
HotRegs next_int_step(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_B, Local>(r);
  uint16_t at = record(10);
  if (Mem::wraps(var, 4) || Mem::wraps(M.stack_seg, at, 10)) TAIL_CALL(Mem::retry(entry));
  int32_t step = int32_t(Mem::peek32(M.stack_seg, at)), limit = int32_t(Mem::peek32(M.stack_seg, uint16_t(at + 4)));
  int32_t value;
  bool overflow = __builtin_add_overflow(int32_t(Mem::peek32(var)), step, &value);
  Mem::poke32(var, uint32_t(value));
  RETURN_NEXT(next_or_leave(r, !overflow && (step >= 0 ? value <= limit : value >= limit), 10));
}

// ---- 16-bit words (table D), compared as signed ----
template <class Mem, bool Local, int Direction>
HotRegs for_word(HotRegs entry) {
  HotRegs r = entry;
  int16_t limit = int16_t(r.pop_int()), initial = int16_t(r.pop_int());
  Far var = loop_variable<TABLE_D, Local>(r);
  if (Mem::wraps(var, 2)) TAIL_CALL(Mem::retry(entry));
  Mem::poke16(var, uint16_t(initial));
  if (Direction > 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  Mem::poke16(M.stack_seg, push_for_record<Mem>(r, 4), uint16_t(limit));
  RETURN_NEXT(r);
}

template <class Mem, bool Local>
HotRegs for_word_step(HotRegs entry) {
  HotRegs r = entry;
  int16_t step = int16_t(r.pop_int()), limit = int16_t(r.pop_int()), initial = int16_t(r.pop_int());
  Far var = loop_variable<TABLE_D, Local>(r);
  if (Mem::wraps(var, 2)) TAIL_CALL(Mem::retry(entry));
  Mem::poke16(var, uint16_t(initial));
  if (step >= 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  uint16_t at = push_for_record<Mem>(r, 6);
  Mem::poke16(M.stack_seg, at, uint16_t(step));
  Mem::poke16(M.stack_seg, uint16_t(at + 2), uint16_t(limit));
  RETURN_NEXT(r);
}

template <class Mem, bool Local, int Direction>
HotRegs next_word(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_D, Local>(r);
  uint16_t at = record(4);
  if (Mem::wraps(var, 2) || Mem::wraps(M.stack_seg, at, 4)) TAIL_CALL(Mem::retry(entry));
  int16_t limit = int16_t(Mem::peek16(M.stack_seg, at));
  int16_t value;
  bool overflow = __builtin_add_overflow(int16_t(Mem::peek16(var)), int16_t(Direction), &value);
  Mem::poke16(var, uint16_t(value));
  RETURN_NEXT(next_or_leave(r, !overflow && (Direction > 0 ? value <= limit : value >= limit), 4));
}

// A step of 0 counts as a step down here (unlike the FOR's entry test).
template <class Mem, bool Local>
HotRegs next_word_step(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_D, Local>(r);
  uint16_t at = record(6);
  if (Mem::wraps(var, 2) || Mem::wraps(M.stack_seg, at, 6)) TAIL_CALL(Mem::retry(entry));
  int16_t step = int16_t(Mem::peek16(M.stack_seg, at)), limit = int16_t(Mem::peek16(M.stack_seg, uint16_t(at + 2)));
  int16_t value;
  bool overflow = __builtin_add_overflow(int16_t(Mem::peek16(var)), step, &value);
  Mem::poke16(var, uint16_t(value));
  RETURN_NEXT(next_or_leave(r, !overflow && (step > 0 ? value <= limit : value >= limit), 6));
}

// ---- 8-bit unsigned bytes (table E); the step is a signed byte ----
template <class Mem, bool Local, int Direction>
HotRegs for_byte(HotRegs r) {
  uint8_t limit = uint8_t(r.pop_int()), initial = uint8_t(r.pop_int());
  Mem::poke8(loop_variable<TABLE_E, Local>(r), initial);
  if (Direction > 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  Mem::poke16(M.stack_seg, push_for_record<Mem>(r, 4), limit);
  RETURN_NEXT(r);
}

template <class Mem, bool Local>
HotRegs for_byte_step(HotRegs r) {
  int8_t step = int8_t(r.pop_int());
  uint8_t limit = uint8_t(r.pop_int()), initial = uint8_t(r.pop_int());
  Mem::poke8(loop_variable<TABLE_E, Local>(r), initial);
  if (step >= 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  uint16_t at = push_for_record<Mem>(r, 4);
  Mem::poke16(M.stack_seg, at, uint16_t(uint8_t(step) | limit << 8));
  RETURN_NEXT(r);
}

template <class Mem, bool Local, int Direction>
HotRegs next_byte(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_E, Local>(r);
  uint16_t at = record(4);
  if (Mem::wraps(M.stack_seg, at, 4)) TAIL_CALL(Mem::retry(entry));
  uint8_t limit = uint8_t(Mem::peek16(M.stack_seg, at));
  uint8_t old = Mem::peek8(var), value = uint8_t(old + Direction);
  Mem::poke8(var, value);
  bool wrapped = Direction > 0 ? old == 255 : old == 0;
  RETURN_NEXT(next_or_leave(r, !wrapped && (Direction > 0 ? value <= limit : value >= limit), 4));
}

// Adding a negative step as a byte carries unless the value went below 0;
// a step of 0 never carries, so such a loop runs once.
template <class Mem, bool Local>
HotRegs next_byte_step(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_E, Local>(r);
  uint16_t at = record(4);
  if (Mem::wraps(M.stack_seg, at, 4)) TAIL_CALL(Mem::retry(entry));
  uint16_t rec = Mem::peek16(M.stack_seg, at);
  uint8_t step = uint8_t(rec), limit = uint8_t(rec >> 8);
  unsigned sum = unsigned(Mem::peek8(var)) + step;
  uint8_t value = uint8_t(sum);
  Mem::poke8(var, value);
  bool carry = sum > 255;
  bool up = int8_t(step) > 0;
  RETURN_NEXT(next_or_leave(r, (up ? !carry : carry) && (up ? value <= limit : value >= limit), 4));
}

// ---- reals (table A), in the order of real comparisons ----
constexpr uint64_t kRealZero = 0;

template <class Mem, bool Local, int Direction>
HotRegs for_real(HotRegs entry) {
  HotRegs r = entry;
  uint64_t limit = r.pop_bits(), initial = r.pop_bits();
  Far var = loop_variable<TABLE_A, Local>(r);
  if (Mem::wraps(var, 8)) TAIL_CALL(Mem::retry(entry));
  Mem::poke64(var, initial);
  if (Direction > 0 ? real_gt(initial, limit) : real_lt(initial, limit)) RETURN_NEXT(skip_loop(r));
  Mem::poke64(M.stack_seg, push_for_record<Mem>(r, 10), limit);
  RETURN_NEXT(r);
}

template <class Mem, bool Local>
HotRegs for_real_step(HotRegs entry) {
  HotRegs r = entry;
  uint64_t step = r.pop_bits(), limit = r.pop_bits(), initial = r.pop_bits();
  Far var = loop_variable<TABLE_A, Local>(r);
  if (Mem::wraps(var, 8)) TAIL_CALL(Mem::retry(entry));
  Mem::poke64(var, initial);
  if (real_ge(step, kRealZero) ? real_gt(initial, limit) : real_lt(initial, limit)) RETURN_NEXT(skip_loop(r));
  uint16_t at = push_for_record<Mem>(r, 18);
  Mem::poke64(M.stack_seg, at, step);
  Mem::poke64(M.stack_seg, uint16_t(at + 8), limit);
  RETURN_NEXT(r);
}

template <class Mem, bool Local, int Direction>
HotRegs next_real(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_A, Local>(r);
  uint16_t at = record(10);
  if (Mem::wraps(var, 8) || Mem::wraps(M.stack_seg, at, 10)) TAIL_CALL(Mem::retry(entry));
  uint64_t limit = Mem::peek64(M.stack_seg, at);
  uint64_t value = Direction > 0 ? real_add(Mem::peek64(var), kRealOne) : real_sub(Mem::peek64(var), kRealOne);
  Mem::poke64(var, value);
  RETURN_NEXT(next_or_leave(r, Direction > 0 ? real_le(value, limit) : real_ge(value, limit), 10));
}

template <class Mem, bool Local>
HotRegs next_real_step(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_A, Local>(r);
  uint16_t at = record(18);
  if (Mem::wraps(var, 8) || Mem::wraps(M.stack_seg, at, 18)) TAIL_CALL(Mem::retry(entry));
  uint64_t step = Mem::peek64(M.stack_seg, at), limit = Mem::peek64(M.stack_seg, uint16_t(at + 8));
  uint64_t value = real_add(Mem::peek64(var), step);
  Mem::poke64(var, value);
  RETURN_NEXT(next_or_leave(r, real_ge(step, kRealZero) ? real_le(value, limit) : real_ge(value, limit), 18));
}

}  // namespace

#define FOR_NEXT_PAIR(name, fn, ...)                               \
  HOT_MEMORY_HANDLER(name, fn, false __VA_OPT__(, ) __VA_ARGS__) \
  HOT_MEMORY_HANDLER(name##_local, fn, true __VA_OPT__(, ) __VA_ARGS__)
FOR_NEXT_PAIR(op_for_int, for_int, 1)
FOR_NEXT_PAIR(op_for_int_down, for_int, -1)
FOR_NEXT_PAIR(op_for_int_step, for_int_step)
FOR_NEXT_PAIR(op_next_int, next_int, 1)
FOR_NEXT_PAIR(op_next_int_down, next_int, -1)
FOR_NEXT_PAIR(op_next_int_step, next_int_step)
FOR_NEXT_PAIR(op_for_word, for_word, 1)
FOR_NEXT_PAIR(op_for_word_down, for_word, -1)
FOR_NEXT_PAIR(op_for_word_step, for_word_step)
FOR_NEXT_PAIR(op_next_word, next_word, 1)
FOR_NEXT_PAIR(op_next_word_down, next_word, -1)
FOR_NEXT_PAIR(op_next_word_step, next_word_step)
FOR_NEXT_PAIR(op_for_byte, for_byte, 1)
FOR_NEXT_PAIR(op_for_byte_down, for_byte, -1)
FOR_NEXT_PAIR(op_for_byte_step, for_byte_step)
FOR_NEXT_PAIR(op_next_byte, next_byte, 1)
FOR_NEXT_PAIR(op_next_byte_down, next_byte, -1)
FOR_NEXT_PAIR(op_next_byte_step, next_byte_step)
FOR_NEXT_PAIR(op_for_real, for_real, 1)
FOR_NEXT_PAIR(op_for_real_down, for_real, -1)
FOR_NEXT_PAIR(op_for_real_step, for_real_step)
FOR_NEXT_PAIR(op_next_real, next_real, 1)
FOR_NEXT_PAIR(op_next_real_down, next_real, -1)
FOR_NEXT_PAIR(op_next_real_step, next_real_step)
#undef FOR_NEXT_PAIR

}  // namespace qel
