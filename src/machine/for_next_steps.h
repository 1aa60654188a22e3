// The loop variables' traits, and the steps (machine/steps.h) of the NEXT
// opcodes: the variable steps on, and the loop goes on with its body (the
// third operand) or is left, its record removed.  Operands: variable, frame
// offset, target.  A NEXT checks its record, since csp may be below the
// record's size when the program jumped into a loop.
#pragma once

#include <cstdint>

#include "machine/control_stack.h"
#include "machine/steps.h"
#include "numbers/real.h"
#include "startup/symbol_tables.h"

namespace qel {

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

// The loop variable: a global of the table, or a local at csp + frame offset.
template <int Table, bool Local, class Operands>
inline Far loop_variable(Operands at) {
  if constexpr (Local) return Far(M.stack_seg, uint16_t(M.csp + at.word(1)));
  else return Far(table_seg(Table), at.word(0));
}

// The NEXT goes on with the body, or leaves the loop and removes the record.
template <class Operands>
inline Outcome next_or_leave(HotRegs& r, Operands at, bool again, int size) {
  if (again) {
    r.ip = at.word(2);
    return Outcome::kJumped;
  }
  M.csp = uint16_t(M.csp - size);
  r.ip = at.after(3);
  M.current_statement = r.ip;
  M.statement_csp = M.csp;
  return Outcome::kJumped;
}

// Whether the variable and the record of `size` bytes below csp are in
// reach, and where the record is.
template <class Mem>
inline bool loop_in_reach(Far var, unsigned var_size, int size, uint16_t& record) {
  record = uint16_t(M.csp - size);
  return !Mem::out_of_reach(var, var_size) && !Mem::out_of_reach(M.stack_seg, record, size);
}

// Steps of 1 up or down.  The variable's width decides when it overflows:
// an unsigned byte ends the loop when it would go past 255 or below 0.
template <class W, bool Local, int Direction>
struct NextCount {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    using V = typename W::Value;
    constexpr int size = W::kRecord.plain;
    Far var = loop_variable<W::kTable, Local>(at);
    uint16_t record;
    if (!loop_in_reach<Mem>(var, sizeof(V), size, record)) return Outcome::kOutOfReach;
    V limit = V(Mem::template peek_as<typename W::Limit>(Far(M.stack_seg, record)));
    V value;
    bool overflow = __builtin_add_overflow(V(Mem::template peek_as<typename W::Bits>(var)), Direction, &value);
    Mem::poke_as(var, typename W::Bits(value));
    return next_or_leave(r, at, !overflow && (Direction > 0 ? value <= limit : value >= limit), size);
  }
};

// STEP forms: the record holds the step and the limit.
template <class W, bool Local>
struct NextStep {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    using V = typename W::Value;
    using B = typename W::Bits;
    constexpr int size = W::kRecord.step;
    Far var = loop_variable<W::kTable, Local>(at);
    uint16_t record;
    if (!loop_in_reach<Mem>(var, sizeof(V), size, record)) return Outcome::kOutOfReach;
    V step = V(Mem::template peek_as<B>(Far(M.stack_seg, record)));
    V limit = V(Mem::template peek_as<B>(Far(M.stack_seg, uint16_t(record + sizeof(V)))));
    V value;
    bool overflow = __builtin_add_overflow(V(Mem::template peek_as<B>(var)), step, &value);
    Mem::poke_as(var, B(value));
    bool up = W::kZeroStepUp ? step >= 0 : step > 0;
    return next_or_leave(r, at, !overflow && (up ? value <= limit : value >= limit), size);
  }
};

// STEP over bytes: the step is a signed byte, packed with the limit into
// one word, and the end of the loop is the byte addition's carry.  Adding
// a negative step as a byte carries unless the value went below 0; a step
// of 0 never carries, so such a loop runs once.
template <bool Local>
struct NextByteStep {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    constexpr int size = kByteForRecord.step;
    Far var = loop_variable<TABLE_E, Local>(at);
    uint16_t record;
    if (!loop_in_reach<Mem>(var, 1, size, record)) return Outcome::kOutOfReach;
    uint16_t packed = Mem::peek16(M.stack_seg, record);
    uint8_t step = uint8_t(packed), limit = uint8_t(packed >> 8);
    unsigned sum = unsigned(Mem::peek8(var)) + step;
    uint8_t value = uint8_t(sum);
    Mem::poke8(var, value);
    bool carry = sum > 255;
    bool up = int8_t(step) > 0;
    return next_or_leave(r, at, (up ? !carry : carry) && (up ? value <= limit : value >= limit), size);
  }
};

// Reals (table A), in the order of real comparisons; a step of 1.0 up or
// down, or the record's step.
template <bool Local, int Direction>
struct NextReal {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    constexpr int size = Direction == 0 ? kRealForRecord.step : kRealForRecord.plain;
    Far var = loop_variable<TABLE_A, Local>(at);
    uint16_t record;
    if (!loop_in_reach<Mem>(var, 8, size, record)) return Outcome::kOutOfReach;
    uint64_t step = Direction > 0 ? kRealOne : Direction < 0 ? kRealMinusOne : Mem::peek64(M.stack_seg, record);
    uint64_t limit = Mem::peek64(M.stack_seg, uint16_t(Direction == 0 ? record + 8 : record));
    RealErrorsNote errors;
    uint64_t value = real_add_with(Mem::peek64(var), step, errors);
    if (errors.code) [[unlikely]]
      return Outcome::kOverflow;
    Mem::poke64(var, value);
    bool up = Direction == 0 ? real_ge(step, 0) : Direction > 0;
    return next_or_leave(r, at, up ? real_le(value, limit) : real_ge(value, limit), size);
  }
};

#define NEXT_STEPS(OP, ...)                                        \
  template <> struct Step<Op::OP> : __VA_ARGS__<false> {};         \
  template <> struct Step<Op::OP##_LOCAL> : __VA_ARGS__<true> {};
template <bool Local> using NextInt = NextCount<IntLoop, Local, 1>;
template <bool Local> using NextIntDown = NextCount<IntLoop, Local, -1>;
template <bool Local> using NextIntStep = NextStep<IntLoop, Local>;
template <bool Local> using NextWord = NextCount<WordLoop, Local, 1>;
template <bool Local> using NextWordDown = NextCount<WordLoop, Local, -1>;
template <bool Local> using NextWordStep = NextStep<WordLoop, Local>;
template <bool Local> using NextByte = NextCount<ByteLoop, Local, 1>;
template <bool Local> using NextByteDown = NextCount<ByteLoop, Local, -1>;
template <bool Local> using NextRealUp = NextReal<Local, 1>;
template <bool Local> using NextRealDown = NextReal<Local, -1>;
template <bool Local> using NextRealStep = NextReal<Local, 0>;
NEXT_STEPS(OP_NEXT_INT, NextInt)
NEXT_STEPS(OP_NEXT_INT_DOWN, NextIntDown)
NEXT_STEPS(OP_NEXT_INT_STEP, NextIntStep)
NEXT_STEPS(OP_NEXT_WORD, NextWord)
NEXT_STEPS(OP_NEXT_WORD_DOWN, NextWordDown)
NEXT_STEPS(OP_NEXT_WORD_STEP, NextWordStep)
NEXT_STEPS(OP_NEXT_BYTE, NextByte)
NEXT_STEPS(OP_NEXT_BYTE_DOWN, NextByteDown)
NEXT_STEPS(OP_NEXT_BYTE_STEP, NextByteStep)
NEXT_STEPS(OP_NEXT_REAL, NextRealUp)
NEXT_STEPS(OP_NEXT_REAL_DOWN, NextRealDown)
NEXT_STEPS(OP_NEXT_REAL_STEP, NextRealStep)
#undef NEXT_STEPS

}  // namespace qel
