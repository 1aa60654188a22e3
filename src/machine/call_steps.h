// The steps (machine/steps.h) of the common calls, LOCAL and value
// parameters, and returns.  What they leave out of reach (an undefined
// procedure, a wrong argument count or type, no room on the stack, a slot
// the return must act on) is their plain routines' (machine/procedures.cpp,
// machine/local_slots.cpp), which raise the errors.
#pragma once

#include <cstdint>
#include <cstring>

#include "machine/control_stack.h"
#include "machine/local_slots.h"
#include "machine/steps.h"
#include "numbers/real.h"
#include "startup/symbol_tables.h"

namespace qel {

// Argument type codes the caller pushes above each argument's address.
enum ArgType : uint8_t { kArgReal = 0, kArgInt = 1, kArgFlag = 2, kArgWord = 3, kArgByte = 4, kArgString = 5 };
constexpr int kMaxExpressionSlots = 300;

// The return: value slots, fillers and FOR records above the frame are
// dropped; anything else (references, strings, arrays, a stack without a
// frame) is left to the plain return.
struct Return {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands) {
    uint16_t csp = M.csp;
    // The commonest frame, a function's whose one local is an integer (its
    // parameter), is known by one load: the frame's tag and the slot's.
    constexpr uint64_t kTags = 0xFFFF'0000'0000'FFFF, kFrameAndInteger = uint64_t(kTagIntValue) << 48 | kTagReturnFrame;
    if (csp >= kReturnFrameSize + kTagIntValue && (Mem::peek64(M.stack_seg, uint16_t(csp - 8)) & kTags) == kFrameAndInteger)
      csp = uint16_t(csp - kTagIntValue);
    else for (;;) {
      if (csp < 2) return Outcome::kOutOfReach;
      uint16_t tag = Mem::peek16(M.stack_seg, uint16_t(csp - 2));
      if (tag == kTagReturnFrame) break;
      unsigned size = kTagIntValue;  // (an integer's slot is the size of its tag, the commonest)
      if (tag != kTagIntValue) [[unlikely]] {
        int16_t t = int16_t(tag);
        size = t < 0 ? unsigned(2 - t) : tag <= kTagIntValue ? tag : tag == kTagRealValue ? 10u : 0u;
        if (size == 0 || (tag & 1)) return Outcome::kOutOfReach;
      }
      if (size > csp) return Outcome::kOutOfReach;
      csp = uint16_t(csp - size);
    }
    if (csp < kReturnFrameSize) return Outcome::kOutOfReach;
    csp = uint16_t(csp - kReturnFrameSize);
    uint16_t offset = Mem::peek16(M.stack_seg, csp), seg = Mem::peek16(M.stack_seg, uint16_t(csp + 2));
    M.csp = M.statement_csp = M.procedure_base = csp;
    M.code_seg = seg;
    M.code = memory + linear(seg, 0);
    r.ip = offset;
    M.current_statement = offset;
    return Outcome::kJumped;
  }
};
template <> struct Step<Op::OP_END_PROC> : Return {};
template <> struct Step<Op::OP_RETURN> : Return {};
template <> struct Step<Op::OP_RETURN_2> : Return {};

// The slot at the frame offset of an instruction's second operand (the
// first, the symbol, is only the link pass's).
template <class Operands>
inline uint16_t slot_at(Operands at) {
  return uint16_t(M.csp + at.word(1));
}

// LOCAL: an empty slot of a value and its tag.
template <int ValueSize, uint16_t Tag>
struct LocalValue {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs&, Operands operands) {
    uint16_t at = slot_at(operands);
    if (Mem::out_of_reach(M.stack_seg, at, ValueSize + 2)) return Outcome::kOutOfReach;
    if constexpr (ValueSize == 8) Mem::poke64(M.stack_seg, at, 0);
    else if constexpr (ValueSize == 4) Mem::poke32(M.stack_seg, at, 0);
    else Mem::poke16(M.stack_seg, at, 0);
    Mem::poke16(M.stack_seg, uint16_t(at + ValueSize), Tag);
    return Outcome::kNext;
  }
};
template <> struct Step<Op::OP_LOCAL_INT> : LocalValue<4, kTagIntValue> {};
template <> struct Step<Op::OP_LOCAL_REAL> : LocalValue<8, kTagRealValue> {};
template <> struct Step<Op::OP_LOCAL_WORD> : LocalValue<2, kTagSmallValue> {};
template <> struct Step<Op::OP_LOCAL_BYTE> : LocalValue<2, kTagSmallValue> {};
template <> struct Step<Op::OP_LOCAL_FLAG> : LocalValue<2, kTagSmallValue> {};

// A value parameter: the topmost argument pair (its storage's address and
// type code) is popped and its value, converted to the parameter's type,
// goes into the slot.  A string or an array argument (error 41), and a
// real one that must be converted to an integer type (a call), are the
// full form's.
enum class Param { Real, Int, Word, Byte, Flag };

// An integer argument of any integer type, widened as its type says.
template <class Mem>
[[gnu::always_inline]] inline int32_t integer_argument(uint8_t type, Far address) {
  if (type == kArgInt) [[likely]]
    return int32_t(Mem::peek32(address));
  switch (type) {
    case kArgWord: return int16_t(Mem::peek16(address));
    case kArgByte: return Mem::peek8(address);
    case kArgFlag: return Mem::peek8(address) ? -1 : 0;
    default:  // a real: the full form's (the inline form has left it out)
      if constexpr (Mem::inline_form) return 0;
      else return real_to_int(Mem::peek64(address));
  }
}

// The bytes an argument of this type code occupies (8 at most; a string or
// an array reads none before its error).
constexpr unsigned argument_size(uint8_t type) {
  return type == kArgReal ? 8 : type == kArgInt ? 4 : type == kArgWord ? 2 : 1;
}

template <Param P>
struct ValueParameter {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands operands) {
    constexpr int size = P == Param::Real ? 8 : P == Param::Int ? 4 : 2;
    uint16_t at = slot_at(operands);
    uint8_t type = r.slot()[0];
    Far address = slot_far(r.slot(1));
    if (type > kArgByte) {  // a string or an array
      if constexpr (Mem::inline_form) return Outcome::kOutOfReach;
      else raise(kErrParameterMismatch);
    }
    if (Mem::inline_form && type == kArgReal && P != Param::Real) return Outcome::kOutOfReach;  // (a call)
    if (Mem::out_of_reach(M.stack_seg, at, size + 2) || Mem::out_of_reach(address, argument_size(type)))
      return Outcome::kOutOfReach;
    r.drop_slots(2);
    if constexpr (P == Param::Real) {
      Mem::poke64(M.stack_seg, at, type == kArgReal ? Mem::peek64(address) : int_to_real(integer_argument<Mem>(type, address)));
      Mem::poke16(M.stack_seg, uint16_t(at + 8), kTagRealValue);
    } else if constexpr (P == Param::Int) {
      Mem::poke32(M.stack_seg, at, uint32_t(integer_argument<Mem>(type, address)));
      Mem::poke16(M.stack_seg, uint16_t(at + 4), kTagIntValue);
    } else {
      // A flag is 0 for a zero argument and -1 otherwise; a byte is copied.
      uint16_t stored;
      if (P == Param::Word) stored = uint16_t(integer_argument<Mem>(type, address));
      else if (P == Param::Byte) stored = uint8_t(integer_argument<Mem>(type, address));
      else if (type == kArgReal) stored = Mem::peek64(address) ? 0xFF : 0;
      else if (type == kArgFlag || type == kArgByte) stored = Mem::peek8(address);
      else stored = integer_argument<Mem>(type, address) ? 0xFF : 0;
      Mem::poke16(M.stack_seg, at, stored);
      Mem::poke16(M.stack_seg, uint16_t(at + 2), kTagSmallValue);
    }
    return Outcome::kNext;
  }
};
template <> struct Step<Op::OP_PARAM_REAL> : ValueParameter<Param::Real> {};
template <> struct Step<Op::OP_PARAM_INT> : ValueParameter<Param::Int> {};
template <> struct Step<Op::OP_PARAM_WORD> : ValueParameter<Param::Word> {};
template <> struct Step<Op::OP_PARAM_BYTE> : ValueParameter<Param::Byte> {};
template <> struct Step<Op::OP_PARAM_FLAG> : ValueParameter<Param::Flag> {};

// A call through table M, T or U (operands: entry, argument count): a
// defined procedure or function with the declared number of arguments and
// room on the stack.  The return frame and the callee's local storage,
// filled with 2-byte fillers, go on the control stack.  (The new frame
// stays below the processor stack, so it never runs past the segment end.)
template <int Table, bool CountsSlots>
struct Call {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    uint16_t symbol = at.word(0);
    int args = int16_t(at.word(1));
    if (!table_holds(Table, symbol, 4) || (CountsSlots && r.value_stack_depth() >= kMaxExpressionSlots))
      return Outcome::kOutOfReach;
    FarPtr target = Mem::peek32(table_seg(Table), symbol);
    uint16_t seg = far_seg(target), entry = far_off(target);
    if (seg == 0 || entry < 4) return Outcome::kOutOfReach;
    // The header's last two operands, read as code is read (a code block is
    // watched memory, out of the inline form's reach only for writes).
    uint32_t header;
    std::memcpy(&header, memory + linear(seg, uint16_t(entry - 4)), 4);
    int declared = int16_t(header), locals = int16_t(header >> 16);
    uint16_t frame = M.csp;
    uint32_t top = uint32_t(frame) + kReturnFrameSize + uint32_t(locals < 0 ? -locals : 0);
    if (declared != args || top + kCallMargin > M.sp) return Outcome::kOutOfReach;
    Mem::poke32(M.stack_seg, frame, at.after(2) | uint32_t(M.code_seg) << 16);  // return offset, code block
    Mem::poke16(M.stack_seg, uint16_t(frame + 4), kTagReturnFrame);
    fill_locals<Mem>(uint16_t(frame + kReturnFrameSize), top);
    M.csp = uint16_t(top);
    M.code_seg = seg;
    M.code = memory + linear(seg, 0);
    r.ip = entry;
    M.statement_csp = M.procedure_base = M.csp;
    M.current_statement = entry;
    return Outcome::kJumped;
  }

  // Filler words of value 2 from `from` up to `to`, four to a store where
  // they can be.  (Vectorised or unrolled, the loop would cost every call
  // saved registers.)
  template <class Mem>
  [[gnu::always_inline]] static void fill_locals(uint32_t from, uint32_t to) {
#if defined(__clang__)
#pragma clang loop vectorize(disable) interleave(disable) unroll(disable)
#endif
    for (; from + 8 <= to; from += 8) Mem::poke64(M.stack_seg, uint16_t(from), 0x0002000200020002);
    if (from + 4 <= to) Mem::poke32(M.stack_seg, uint16_t(from), 0x00020002), from += 4;
    if (from < to) Mem::poke16(M.stack_seg, uint16_t(from), kTagFiller);
  }
};
template <> struct Step<Op::OP_CALL> : Call<TABLE_M, false> {};
template <> struct Step<Op::OP_CALL_FN> : Call<TABLE_T, true> {};
template <> struct Step<Op::OP_CALL_FN_STR> : Call<TABLE_U, true> {};

// A function of one integer value parameter called with an integer
// variable (ADDR_INT_VAR var, PUSH_1, CALL_FN entry 1) whose code starts
// with the parameter (PARAM_INT into one of its locals): the call and the
// parameter as one step.  It leaves what the four instructions leave: the
// argument pair above the value stack's top (pushed, then popped), the
// frame, the parameter in its slot, and ip past the parameter; it checks
// all they check, and anything else is theirs.
struct CallWithIntVariable {
  // Byte offsets from the run's first operand word: the call's operands,
  // and the instruction after the call.
  static constexpr unsigned kCallOperands = 2 * 2 + 2 + 2, kAfterCall = kCallOperands + 2 * 2;
  static constexpr uint16_t kParamLength = 2 + 2 * 2;

  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    uint16_t symbol = at.word(kCallOperands / 2);
    if (at.word(kCallOperands / 2 + 1) != 1 || !table_holds(TABLE_T, symbol, 4) ||
        r.value_stack_depth() + 2 >= kMaxExpressionSlots)
      return Outcome::kOutOfReach;
    FarPtr target = Mem::peek32(table_seg(TABLE_T), symbol);
    uint16_t seg = far_seg(target), entry = far_off(target);
    if (seg == 0 || entry < 4 || entry > 0x10000 - kParamLength) return Outcome::kOutOfReach;
    // The header's last two operands and the parameter, read as code is read.
    struct {
      int16_t declared, locals;
      uint16_t param, symbol, slot;
    } callee;
    std::memcpy(&callee, memory + linear(seg, uint16_t(entry - 4)), sizeof callee);
    uint16_t frame = M.csp, locals = uint16_t(frame + kReturnFrameSize);
    uint32_t top = uint32_t(locals) + uint32_t(callee.locals < 0 ? -callee.locals : 0);
    uint16_t slot = uint16_t(top + callee.slot);
    Far var = Far(table_seg(TABLE_B), at.word(0));
    if (callee.declared != 1 || top + kCallMargin > M.sp || callee.param != Op::OP_PARAM_INT || slot < locals ||
        slot + 6u > top || Mem::out_of_reach(var, 4))
      return Outcome::kOutOfReach;
    set_slot_far(ds_ptr(uint16_t(r.vsp + 8)), var);  // the argument pair
    set_slot_int(ds_ptr(uint16_t(r.vsp + 16)), kArgInt);
    Mem::poke32(M.stack_seg, frame, at.after(kAfterCall / 2) | uint32_t(M.code_seg) << 16);
    Mem::poke16(M.stack_seg, uint16_t(frame + 4), kTagReturnFrame);
    if (top != locals + 6u) Call<TABLE_T, true>::fill_locals<Mem>(locals, top);  // (the parameter is all)
    Mem::poke32(M.stack_seg, slot, Mem::peek32(var));
    Mem::poke16(M.stack_seg, uint16_t(slot + 4), kTagIntValue);
    M.csp = M.statement_csp = M.procedure_base = uint16_t(top);
    M.code_seg = seg;
    M.code = memory + linear(seg, 0);
    r.ip = uint16_t(entry + kParamLength);
    M.current_statement = entry;
    return Outcome::kJumped;
  }
};
template <> struct RunStep<Fused::CALL_FN_WITH_INT_VAR> : CallWithIntVariable {};

// The handler of an opcode made from its step, whose plain routine does
// what the step leaves out of its reach (and is its planar form).
#define STEP_HANDLER_OR_PLAIN(name, op, plain)                                               \
  HotRegs name(HotRegs r) { TAIL_CALL(single_step<Inline<run_plain<plain>>, op>(r)); }   \
  HotRegs name##_planar(HotRegs r) { TAIL_CALL(run_plain<plain>(r)); }

}  // namespace qel
