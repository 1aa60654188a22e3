// FOR and NEXT over integer, word, byte and real variables.
//
// A FOR pops its initial value, limit and (STEP forms) step, stores the
// initial value and either skips the loop (to its third operand, behind
// the NEXT) or pushes a record holding the limit and step, ending in a tag
// of 2 minus the record size.  The NEXT steps the variable and jumps back
// to the body (its third operand) or removes the record.  Operands of
// both: variable, frame offset, target.
#include "machine/control_stack.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "machine/procedures.h"
#include "numbers/real.h"
#include "startup/program_file.h"
#include "startup/symbol_tables.h"

namespace qel {

namespace {

// The loop variable: a global of the table, or a local at csp + frame offset.
template <int Table, bool Local>
inline FarPtr loop_variable() {
  uint16_t symbol = fetch_word(), frame = fetch_word();
  if constexpr (Local) return far_ptr(M.stack_seg, uint16_t(M.csp + frame));
  else return far_ptr(table_seg(Table), symbol);
}

// The FOR enters the loop: a record of `size` bytes goes on the stack (the
// caller fills it) and the body follows.
inline uint16_t push_for_record(int size) {
  if (uint32_t(M.csp) + uint32_t(size) + kForMargin > M.sp) raise(kErrStackOverflow);
  uint16_t at = M.csp;
  M.csp = uint16_t(M.csp + size);
  set_cs_word(uint16_t(M.csp - 2), uint16_t(2 - size));
  M.ip = uint16_t(M.ip + 2);
  M.current_statement = M.ip;
  M.statement_csp = M.csp;
  return at;
}
inline void skip_loop() { M.ip = code_word(M.ip); }

// The NEXT goes on with the body, or leaves the loop and removes the record.
inline void next_or_leave(bool again, int size) {
  if (again) {
    M.ip = code_word(M.ip);
    return;
  }
  M.csp = uint16_t(M.csp - size);
  M.ip = uint16_t(M.ip + 2);
  M.current_statement = M.ip;
  M.statement_csp = M.csp;
}

inline uint16_t record(int size) { return uint16_t(M.csp - size); }

// ---- 32-bit integers (table B) ----
template <bool Local, int Direction>
void for_int() {
  int32_t limit = pop_int(), initial = pop_int();
  poke32(loop_variable<TABLE_B, Local>(), uint32_t(initial));
  if (Direction > 0 ? initial > limit : initial < limit) return skip_loop();
  poke32(M.stack_seg, push_for_record(6), uint32_t(limit));
}

template <bool Local>
void for_int_step() {
  int32_t step = pop_int(), limit = pop_int(), initial = pop_int();
  poke32(loop_variable<TABLE_B, Local>(), uint32_t(initial));
  if (step >= 0 ? initial > limit : initial < limit) return skip_loop();
  uint16_t at = push_for_record(10);
  poke32(M.stack_seg, at, uint32_t(step));
  poke32(M.stack_seg, uint16_t(at + 4), uint32_t(limit));
}

template <bool Local, int Direction>
void next_int() {
  FarPtr var = loop_variable<TABLE_B, Local>();
  int32_t limit = int32_t(peek32(M.stack_seg, record(6)));
  int32_t value;
  bool overflow = __builtin_add_overflow(int32_t(peek32(var)), Direction, &value);
  poke32(var, uint32_t(value));
  next_or_leave(!overflow && (Direction > 0 ? value <= limit : value >= limit), 6);
}

template <bool Local>
void next_int_step() {
  FarPtr var = loop_variable<TABLE_B, Local>();
  uint16_t at = record(10);
  int32_t step = int32_t(peek32(M.stack_seg, at)), limit = int32_t(peek32(M.stack_seg, uint16_t(at + 4)));
  int32_t value;
  bool overflow = __builtin_add_overflow(int32_t(peek32(var)), step, &value);
  poke32(var, uint32_t(value));
  next_or_leave(!overflow && (step >= 0 ? value <= limit : value >= limit), 10);
}

// ---- 16-bit words (table D), compared as signed ----
template <bool Local, int Direction>
void for_word() {
  int16_t limit = int16_t(pop_int()), initial = int16_t(pop_int());
  poke16(loop_variable<TABLE_D, Local>(), uint16_t(initial));
  if (Direction > 0 ? initial > limit : initial < limit) return skip_loop();
  set_cs_word(push_for_record(4), uint16_t(limit));
}

template <bool Local>
void for_word_step() {
  int16_t step = int16_t(pop_int()), limit = int16_t(pop_int()), initial = int16_t(pop_int());
  poke16(loop_variable<TABLE_D, Local>(), uint16_t(initial));
  if (step >= 0 ? initial > limit : initial < limit) return skip_loop();
  uint16_t at = push_for_record(6);
  set_cs_word(at, uint16_t(step));
  set_cs_word(uint16_t(at + 2), uint16_t(limit));
}

template <bool Local, int Direction>
void next_word() {
  FarPtr var = loop_variable<TABLE_D, Local>();
  int16_t limit = int16_t(cs_word(record(4)));
  int16_t value;
  bool overflow = __builtin_add_overflow(int16_t(peek16(var)), int16_t(Direction), &value);
  poke16(var, uint16_t(value));
  next_or_leave(!overflow && (Direction > 0 ? value <= limit : value >= limit), 4);
}

// A step of 0 counts as a step down here (unlike the FOR's entry test).
template <bool Local>
void next_word_step() {
  FarPtr var = loop_variable<TABLE_D, Local>();
  uint16_t at = record(6);
  int16_t step = int16_t(cs_word(at)), limit = int16_t(cs_word(uint16_t(at + 2)));
  int16_t value;
  bool overflow = __builtin_add_overflow(int16_t(peek16(var)), step, &value);
  poke16(var, uint16_t(value));
  next_or_leave(!overflow && (step > 0 ? value <= limit : value >= limit), 6);
}

// ---- 8-bit unsigned bytes (table E); the step is a signed byte ----
template <bool Local, int Direction>
void for_byte() {
  uint8_t limit = uint8_t(pop_int()), initial = uint8_t(pop_int());
  poke8(loop_variable<TABLE_E, Local>(), initial);
  if (Direction > 0 ? initial > limit : initial < limit) return skip_loop();
  set_cs_word(push_for_record(4), limit);
}

template <bool Local>
void for_byte_step() {
  int8_t step = int8_t(pop_int());
  uint8_t limit = uint8_t(pop_int()), initial = uint8_t(pop_int());
  poke8(loop_variable<TABLE_E, Local>(), initial);
  if (step >= 0 ? initial > limit : initial < limit) return skip_loop();
  uint16_t at = push_for_record(4);
  set_cs_word(at, uint16_t(uint8_t(step) | limit << 8));
}

template <bool Local, int Direction>
void next_byte() {
  FarPtr var = loop_variable<TABLE_E, Local>();
  uint8_t limit = uint8_t(cs_word(record(4)));
  uint8_t old = peek8(var), value = uint8_t(old + Direction);
  poke8(var, value);
  bool wrapped = Direction > 0 ? old == 255 : old == 0;
  next_or_leave(!wrapped && (Direction > 0 ? value <= limit : value >= limit), 4);
}

// Adding a negative step as a byte carries unless the value went below 0;
// a step of 0 never carries, so such a loop runs once.
template <bool Local>
void next_byte_step() {
  FarPtr var = loop_variable<TABLE_E, Local>();
  uint16_t rec = cs_word(record(4));
  uint8_t step = uint8_t(rec), limit = uint8_t(rec >> 8);
  unsigned sum = unsigned(peek8(var)) + step;
  uint8_t value = uint8_t(sum);
  poke8(var, value);
  bool carry = sum > 255;
  bool up = int8_t(step) > 0;
  next_or_leave((up ? !carry : carry) && (up ? value <= limit : value >= limit), 4);
}

// ---- reals (table A), in the order of real comparisons ----
constexpr uint64_t kRealOne = 0x3FF0000000000000;
constexpr uint64_t kRealZero = 0;

template <bool Local, int Direction>
void for_real() {
  uint64_t limit = pop_bits(), initial = pop_bits();
  poke64(loop_variable<TABLE_A, Local>(), initial);
  if (Direction > 0 ? real_gt(initial, limit) : real_lt(initial, limit)) return skip_loop();
  poke64(M.stack_seg, push_for_record(10), limit);
}

template <bool Local>
void for_real_step() {
  uint64_t step = pop_bits(), limit = pop_bits(), initial = pop_bits();
  poke64(loop_variable<TABLE_A, Local>(), initial);
  if (real_ge(step, kRealZero) ? real_gt(initial, limit) : real_lt(initial, limit)) return skip_loop();
  uint16_t at = push_for_record(18);
  poke64(M.stack_seg, at, step);
  poke64(M.stack_seg, uint16_t(at + 8), limit);
}

template <bool Local, int Direction>
void next_real() {
  FarPtr var = loop_variable<TABLE_A, Local>();
  uint64_t limit = peek64(M.stack_seg, record(10));
  uint64_t value = Direction > 0 ? real_add(peek64(var), kRealOne) : real_sub(peek64(var), kRealOne);
  poke64(var, value);
  next_or_leave(Direction > 0 ? real_le(value, limit) : real_ge(value, limit), 10);
}

template <bool Local>
void next_real_step() {
  FarPtr var = loop_variable<TABLE_A, Local>();
  uint16_t at = record(18);
  uint64_t step = peek64(M.stack_seg, at), limit = peek64(M.stack_seg, uint16_t(at + 8));
  uint64_t value = real_add(peek64(var), step);
  poke64(var, value);
  next_or_leave(real_ge(step, kRealZero) ? real_le(value, limit) : real_ge(value, limit), 18);
}

}  // namespace

#define FOR_NEXT_PAIR(name, fn, ...)                        \
  void name() { fn<false __VA_OPT__(, ) __VA_ARGS__>(); } \
  void name##_local() { fn<true __VA_OPT__(, ) __VA_ARGS__>(); }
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
