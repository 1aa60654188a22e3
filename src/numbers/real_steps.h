// The steps (machine/steps.h) of the real literals and the four operations
// (numbers/real.h), whose errors end the step for the handler to raise.
#pragma once

#include <cstdint>

#include "machine/steps.h"
#include "numbers/real.h"

namespace qel {

using NotingOperation = uint64_t (*)(uint64_t, uint64_t, RealErrorsNote&);
constexpr NotingOperation kRealAdd = real_add_with<RealErrorsNote&>;
constexpr NotingOperation kRealSub = real_sub_with<RealErrorsNote&>;
constexpr NotingOperation kRealMul = real_mul_with<RealErrorsNote&>;
constexpr NotingOperation kRealDiv = real_div_with<RealErrorsNote&>;

// The common cases of an operation (real_add_common), or none.
using CommonOperation = bool (*)(uint64_t, uint64_t, uint64_t&);
inline bool real_sub_common(uint64_t a, uint64_t b, uint64_t& difference) {
  return real_add_common(a, b ^ kRealSign, difference);
}

// top := F(top, B) with B popped, the literal operand, 1 or -1.  In the
// inline form an operation with common cases does only those, and leaves
// the rest to the instruction's own handler: the fused runs that hold it
// then need fewer host registers.
// What the run loaded so far (the code's base, a segment's base and end)
// is loaded again after the arithmetic rather than held in host registers
// across it, which would cost the run saved registers: only the operands
// are kept.
[[gnu::always_inline]] inline void forget_loads() { __asm__ volatile("" ::: "memory"); }

enum class RealOperand { Popped, Literal, One, MinusOne };
template <NotingOperation F, RealOperand B, CommonOperation Common = nullptr>
struct RealArithmetic {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    uint64_t b = B == RealOperand::Popped    ? slot_bits(r.slot())
                 : B == RealOperand::Literal ? at.quad_word(0)
                 : B == RealOperand::One     ? kRealOne
                                             : kRealMinusOne;
    uint8_t* a = r.slot(B == RealOperand::Popped ? 1 : 0);
    if constexpr (Common != nullptr && Mem::inline_form) {
      uint64_t v, x = slot_bits(a);
      forget_loads();
      if (!Common(x, b, v)) return Outcome::kOutOfReach;
      set_slot_bits(a, v);
      if (B == RealOperand::Popped) r.drop_slots();
      return Outcome::kNext;
    }
    RealErrorsNote errors;
    uint64_t v = F(slot_bits(a), b, errors);
    if (errors.code == kErrOverflow) [[unlikely]]
      return Outcome::kOverflow;
    if (errors.code == kErrDivideByZero) [[unlikely]]
      return Outcome::kDivideByZero;
    set_slot_bits(a, v);
    if (B == RealOperand::Popped) r.drop_slots();
    return Outcome::kNext;
  }
};
template <> struct Step<Op::OP_ADD_REAL> : RealArithmetic<kRealAdd, RealOperand::Popped, real_add_common> {};
template <> struct Step<Op::OP_SUB_REAL> : RealArithmetic<kRealSub, RealOperand::Popped, real_sub_common> {};
template <> struct Step<Op::OP_MUL_REAL> : RealArithmetic<kRealMul, RealOperand::Popped> {};
template <> struct Step<Op::OP_DIV_REAL> : RealArithmetic<kRealDiv, RealOperand::Popped> {};
template <> struct Step<Op::OP_ADD_REAL_LIT> : RealArithmetic<kRealAdd, RealOperand::Literal, real_add_common> {};
template <> struct Step<Op::OP_SUB_REAL_LIT> : RealArithmetic<kRealSub, RealOperand::Literal, real_sub_common> {};
template <> struct Step<Op::OP_MUL_REAL_LIT> : RealArithmetic<kRealMul, RealOperand::Literal> {};
template <> struct Step<Op::OP_DIV_REAL_LIT> : RealArithmetic<kRealDiv, RealOperand::Literal> {};
template <> struct Step<Op::OP_INC_REAL> : RealArithmetic<kRealAdd, RealOperand::One, real_add_common> {};
template <> struct Step<Op::OP_DEC_REAL> : RealArithmetic<kRealAdd, RealOperand::MinusOne, real_add_common> {};

template <> struct Step<Op::OP_PUSH_REAL> {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    r.push_bits(at.quad_word(0));
    return Outcome::kNext;
  }
};
template <> struct Step<Op::OP_INT_TO_REAL> {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands) {
    set_slot_bits(r.slot(), int_to_real(r.top_int()));
    return Outcome::kNext;
  }
};

}  // namespace qel
