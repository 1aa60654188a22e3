// The steps (machine/steps.h) of the real literals and the four operations
// (numbers/real.h), whose errors end the step for the handler to raise.
#pragma once

#include <cstdint>

#include "machine/steps.h"
#include "numbers/real.h"

namespace qel {

using NotingOperation = uint64_t (*)(uint64_t, uint64_t, RealErrorsNote&);
// All four constants share one function pointer type, so an operation can be a template argument
// of RealArithmetic and is fixed at compile time for each opcode.
constexpr NotingOperation kRealAdd = real_add_with<RealErrorsNote&>;
constexpr NotingOperation kRealSub = real_sub_with<RealErrorsNote&>;
constexpr NotingOperation kRealMul = real_mul_with<RealErrorsNote&>;
constexpr NotingOperation kRealDiv = real_div_with<RealErrorsNote&>;

// top := F(top, B) with B popped, the literal operand, 1 or -1.
enum class RealOperand { Popped, Literal, One, MinusOne };
// The result replaces the left operand in its own slot. Both operands stay on the stack until the
// errors have been checked, so a step that ends in overflow or division by zero leaves the stack
// as it found it.
template <NotingOperation F, RealOperand B>
struct RealArithmetic {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    uint64_t b = B == RealOperand::Popped    ? slot_bits(r.slot())
                 : B == RealOperand::Literal ? at.quad_word(0)
                 : B == RealOperand::One     ? kRealOne
                                             : kRealMinusOne;
    // The right operand was pushed last. For 7 - 2 the top slot holds 2 and slot 1 holds 7; in the
    // other forms the top slot is itself the left operand.
    uint8_t* a = r.slot(B == RealOperand::Popped ? 1 : 0);
    RealErrorsNote errors;
    uint64_t v = F(slot_bits(a), b, errors);
    // These returns must stay ahead of the store and the drop, or the handler would raise the
    // error over a changed stack.
    if (errors.code == kErrOverflow) [[unlikely]]
      return Outcome::kOverflow;
    if (errors.code == kErrDivideByZero) [[unlikely]]
      return Outcome::kDivideByZero;
    set_slot_bits(a, v);
    // Dropping the right operand leaves the result on top. The other forms took one slot and
    // rewrote it, so their stack depth does not change.
    if (B == RealOperand::Popped) r.drop_slots();
    return Outcome::kNext;
  }
};
template <> struct Step<Op::OP_ADD_REAL> : RealArithmetic<kRealAdd, RealOperand::Popped> {};
template <> struct Step<Op::OP_SUB_REAL> : RealArithmetic<kRealSub, RealOperand::Popped> {};
template <> struct Step<Op::OP_MUL_REAL> : RealArithmetic<kRealMul, RealOperand::Popped> {};
template <> struct Step<Op::OP_DIV_REAL> : RealArithmetic<kRealDiv, RealOperand::Popped> {};
template <> struct Step<Op::OP_ADD_REAL_LIT> : RealArithmetic<kRealAdd, RealOperand::Literal> {};
template <> struct Step<Op::OP_SUB_REAL_LIT> : RealArithmetic<kRealSub, RealOperand::Literal> {};
template <> struct Step<Op::OP_MUL_REAL_LIT> : RealArithmetic<kRealMul, RealOperand::Literal> {};
template <> struct Step<Op::OP_DIV_REAL_LIT> : RealArithmetic<kRealDiv, RealOperand::Literal> {};
template <> struct Step<Op::OP_INC_REAL> : RealArithmetic<kRealAdd, RealOperand::One> {};
// Decrement adds -1, so it shares the addition and its error checks.
template <> struct Step<Op::OP_DEC_REAL> : RealArithmetic<kRealAdd, RealOperand::MinusOne> {};

template <> struct Step<Op::OP_PUSH_REAL> {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    // The literal is pushed as its 64 raw bits, with no conversion.
    r.push_bits(at.quad_word(0));
    return Outcome::kNext;
  }
};
template <> struct Step<Op::OP_INT_TO_REAL> {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands) {
    // The integer is read before its slot is overwritten with the real, and the depth stays the
    // same.
    set_slot_bits(r.slot(), int_to_real(r.top_int()));
    return Outcome::kNext;
  }
};

}  // namespace qel
