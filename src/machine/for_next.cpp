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

// ---- integers, words and bytes ----
// One form for each loop variable type; the differences between them are
// the traits': signed or unsigned comparison (Value), the width of the
// record's limit, and which way a step of 0 counts at the NEXT.
struct IntLoop {  // 32-bit integers, table B
  using Value = int32_t;
  using Bits = uint32_t;
  using Limit = uint32_t;
  static constexpr int kTable = TABLE_B;
  static constexpr ForRecordSize kRecord = kIntForRecord;
  static constexpr bool kZeroStepUp = true;  // as at the FOR
};
struct WordLoop {  // 16-bit words, table D, compared as signed
  using Value = int16_t;
  using Bits = uint16_t;
  using Limit = uint16_t;
  static constexpr int kTable = TABLE_D;
  static constexpr ForRecordSize kRecord = kWordForRecord;
  static constexpr bool kZeroStepUp = false;  // a step of 0 counts as a step down at the NEXT, unlike the FOR's entry test
};
struct ByteLoop {  // 8-bit bytes, table E, compared unsigned; the record keeps the limit in a word
  // (their STEP forms are written out below)
  using Value = uint8_t;
  using Bits = uint8_t;
  using Limit = uint16_t;
  static constexpr int kTable = TABLE_E;
  static constexpr ForRecordSize kRecord = kByteForRecord;
};

template <class Mem, bool Local, class W, int Direction>
HotRegs for_count(HotRegs entry) {
  using V = typename W::Value;
  HotRegs r = entry;
  V limit = V(r.pop_int()), initial = V(r.pop_int());
  Far var = loop_variable<W::kTable, Local>(r);
  if (Mem::wraps(var, sizeof(V))) TAIL_CALL(Mem::retry(entry));
  Mem::poke_as(var, typename W::Bits(initial));
  if (Direction > 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  Mem::poke_as(Far(M.stack_seg, push_for_record<Mem>(r, W::kRecord.plain)), typename W::Limit(limit));
  RETURN_NEXT(r);
}

// The variable's width decides when it overflows: an unsigned byte ends the
// loop when it would go past 255 or below 0.
template <class Mem, bool Local, class W, int Direction>
HotRegs next_count(HotRegs entry) {
  using V = typename W::Value;
  constexpr int size = W::kRecord.plain;
  HotRegs r = entry;
  Far var = loop_variable<W::kTable, Local>(r);
  uint16_t at = record(size);
  if (Mem::wraps(var, sizeof(V)) || Mem::wraps(M.stack_seg, at, size)) TAIL_CALL(Mem::retry(entry));
  V limit = V(Mem::template peek_as<typename W::Limit>(Far(M.stack_seg, at)));
  V value;
  bool overflow = __builtin_add_overflow(V(Mem::template peek_as<typename W::Bits>(var)), Direction, &value);
  Mem::poke_as(var, typename W::Bits(value));
  RETURN_NEXT(next_or_leave(r, !overflow && (Direction > 0 ? value <= limit : value >= limit), size));
}

template <class Mem, bool Local, class W>
HotRegs for_step(HotRegs entry) {
  using V = typename W::Value;
  using B = typename W::Bits;
  HotRegs r = entry;
  V step = V(r.pop_int()), limit = V(r.pop_int()), initial = V(r.pop_int());
  Far var = loop_variable<W::kTable, Local>(r);
  if (Mem::wraps(var, sizeof(V))) TAIL_CALL(Mem::retry(entry));
  Mem::poke_as(var, B(initial));
  if (step >= 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  uint16_t at = push_for_record<Mem>(r, W::kRecord.step);
  Mem::poke_as(Far(M.stack_seg, at), B(step));
  Mem::poke_as(Far(M.stack_seg, uint16_t(at + sizeof(V))), B(limit));
  RETURN_NEXT(r);
}

template <class Mem, bool Local, class W>
HotRegs next_step(HotRegs entry) {
  using V = typename W::Value;
  using B = typename W::Bits;
  constexpr int size = W::kRecord.step;
  HotRegs r = entry;
  Far var = loop_variable<W::kTable, Local>(r);
  uint16_t at = record(size);
  if (Mem::wraps(var, sizeof(V)) || Mem::wraps(M.stack_seg, at, size)) TAIL_CALL(Mem::retry(entry));
  V step = V(Mem::template peek_as<B>(Far(M.stack_seg, at)));
  V limit = V(Mem::template peek_as<B>(Far(M.stack_seg, uint16_t(at + sizeof(V)))));
  V value;
  bool overflow = __builtin_add_overflow(V(Mem::template peek_as<B>(var)), step, &value);
  Mem::poke_as(var, B(value));
  bool up = W::kZeroStepUp ? step >= 0 : step > 0;
  RETURN_NEXT(next_or_leave(r, !overflow && (up ? value <= limit : value >= limit), size));
}

// ---- STEP over bytes: the step is a signed byte, packed with the limit
// into one word, and the end of the loop is the byte addition's carry ----
template <class Mem, bool Local>
HotRegs for_byte_step(HotRegs r) {
  int8_t step = int8_t(r.pop_int());
  uint8_t limit = uint8_t(r.pop_int()), initial = uint8_t(r.pop_int());
  Mem::poke8(loop_variable<TABLE_E, Local>(r), initial);
  if (step >= 0 ? initial > limit : initial < limit) RETURN_NEXT(skip_loop(r));
  uint16_t at = push_for_record<Mem>(r, kByteForRecord.step);
  Mem::poke16(M.stack_seg, at, uint16_t(uint8_t(step) | limit << 8));
  RETURN_NEXT(r);
}

// Adding a negative step as a byte carries unless the value went below 0;
// a step of 0 never carries, so such a loop runs once.
template <class Mem, bool Local>
HotRegs next_byte_step(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_E, Local>(r);
  uint16_t at = record(kByteForRecord.step);
  if (Mem::wraps(M.stack_seg, at, kByteForRecord.step)) TAIL_CALL(Mem::retry(entry));
  uint16_t rec = Mem::peek16(M.stack_seg, at);
  uint8_t step = uint8_t(rec), limit = uint8_t(rec >> 8);
  unsigned sum = unsigned(Mem::peek8(var)) + step;
  uint8_t value = uint8_t(sum);
  Mem::poke8(var, value);
  bool carry = sum > 255;
  bool up = int8_t(step) > 0;
  RETURN_NEXT(next_or_leave(r, (up ? !carry : carry) && (up ? value <= limit : value >= limit), kByteForRecord.step));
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
  Mem::poke64(M.stack_seg, push_for_record<Mem>(r, kRealForRecord.plain), limit);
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
  uint16_t at = push_for_record<Mem>(r, kRealForRecord.step);
  Mem::poke64(M.stack_seg, at, step);
  Mem::poke64(M.stack_seg, uint16_t(at + 8), limit);
  RETURN_NEXT(r);
}

template <class Mem, bool Local, int Direction>
HotRegs next_real(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_A, Local>(r);
  uint16_t at = record(kRealForRecord.plain);
  if (Mem::wraps(var, 8) || Mem::wraps(M.stack_seg, at, kRealForRecord.plain)) TAIL_CALL(Mem::retry(entry));
  uint64_t limit = Mem::peek64(M.stack_seg, at);
  uint64_t value = Direction > 0 ? real_add(Mem::peek64(var), kRealOne) : real_sub(Mem::peek64(var), kRealOne);
  Mem::poke64(var, value);
  RETURN_NEXT(next_or_leave(r, Direction > 0 ? real_le(value, limit) : real_ge(value, limit), kRealForRecord.plain));
}

template <class Mem, bool Local>
HotRegs next_real_step(HotRegs entry) {
  HotRegs r = entry;
  Far var = loop_variable<TABLE_A, Local>(r);
  uint16_t at = record(kRealForRecord.step);
  if (Mem::wraps(var, 8) || Mem::wraps(M.stack_seg, at, kRealForRecord.step)) TAIL_CALL(Mem::retry(entry));
  uint64_t step = Mem::peek64(M.stack_seg, at), limit = Mem::peek64(M.stack_seg, uint16_t(at + 8));
  uint64_t value = real_add(Mem::peek64(var), step);
  Mem::poke64(var, value);
  RETURN_NEXT(next_or_leave(r, real_ge(step, kRealZero) ? real_le(value, limit) : real_ge(value, limit), kRealForRecord.step));
}

}  // namespace

#define FOR_NEXT_PAIR(name, fn, ...)                               \
  HOT_MEMORY_HANDLER(name, fn, false __VA_OPT__(, ) __VA_ARGS__) \
  HOT_MEMORY_HANDLER(name##_local, fn, true __VA_OPT__(, ) __VA_ARGS__)
FOR_NEXT_PAIR(op_for_int, for_count, IntLoop, 1)
FOR_NEXT_PAIR(op_for_int_down, for_count, IntLoop, -1)
FOR_NEXT_PAIR(op_for_int_step, for_step, IntLoop)
FOR_NEXT_PAIR(op_next_int, next_count, IntLoop, 1)
FOR_NEXT_PAIR(op_next_int_down, next_count, IntLoop, -1)
FOR_NEXT_PAIR(op_next_int_step, next_step, IntLoop)
FOR_NEXT_PAIR(op_for_word, for_count, WordLoop, 1)
FOR_NEXT_PAIR(op_for_word_down, for_count, WordLoop, -1)
FOR_NEXT_PAIR(op_for_word_step, for_step, WordLoop)
FOR_NEXT_PAIR(op_next_word, next_count, WordLoop, 1)
FOR_NEXT_PAIR(op_next_word_down, next_count, WordLoop, -1)
FOR_NEXT_PAIR(op_next_word_step, next_step, WordLoop)
FOR_NEXT_PAIR(op_for_byte, for_count, ByteLoop, 1)
FOR_NEXT_PAIR(op_for_byte_down, for_count, ByteLoop, -1)
FOR_NEXT_PAIR(op_for_byte_step, for_byte_step)
FOR_NEXT_PAIR(op_next_byte, next_count, ByteLoop, 1)
FOR_NEXT_PAIR(op_next_byte_down, next_count, ByteLoop, -1)
FOR_NEXT_PAIR(op_next_byte_step, next_byte_step)
FOR_NEXT_PAIR(op_for_real, for_real, 1)
FOR_NEXT_PAIR(op_for_real_down, for_real, -1)
FOR_NEXT_PAIR(op_for_real_step, for_real_step)
FOR_NEXT_PAIR(op_next_real, next_real, 1)
FOR_NEXT_PAIR(op_next_real_down, next_real, -1)
FOR_NEXT_PAIR(op_next_real_step, next_real_step)
#undef FOR_NEXT_PAIR

}  // namespace qel
