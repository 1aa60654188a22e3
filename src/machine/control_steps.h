// The steps (machine/steps.h) of the jumps and the condition tests of IF,
// ELSEIF and the condition loops.  Every target is an offset in the current
// code block, written by the link pass; a condition is the integer popped.
#pragma once

#include "machine/steps.h"

namespace qel {

// Continues at the target operand.
struct Jump {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    r.ip = at.word(0);
    return Outcome::kJumped;
  }
};
// Pops the condition and continues at the target when it is 0 (WhenZero)
// or when it is not.
template <bool WhenZero>
struct JumpIf {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    if ((r.pop_int() == 0) != WhenZero) return Outcome::kNext;
    r.ip = at.word(0);
    return Outcome::kJumped;
  }
};
struct NoAction {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs&, Operands) {
    return Outcome::kNext;
  }
};

// The statement marker: events pending are its own handler's to process.
template <> struct Step<Op::OP_STATEMENT> {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs&, Operands at) {
    if (pending_events) [[unlikely]]
      return Outcome::kOutOfReach;
    M.current_statement = at.here();
    return Outcome::kNext;
  }
};

template <> struct Step<Op::OP_JUMP> : Jump {};
template <> struct Step<Op::OP_ELSE> : Jump {};
template <> struct Step<Op::OP_ELSE_2> : Jump {};
template <> struct Step<Op::OP_WEND> : Jump {};
template <> struct Step<Op::OP_LOOP> : Jump {};
template <> struct Step<Op::OP_IF> : JumpIf<true> {};
template <> struct Step<Op::OP_ELSEIF> : JumpIf<true> {};
template <> struct Step<Op::OP_WHILE_TEST> : JumpIf<true> {};
template <> struct Step<Op::OP_UNTIL> : JumpIf<true> {};
template <> struct Step<Op::OP_EXIT_IF> : JumpIf<false> {};
template <> struct Step<Op::OP_WHILE_TOP> : NoAction {};
template <> struct Step<Op::OP_DO_TOP> : NoAction {};
template <> struct Step<Op::OP_REPEAT_TOP> : NoAction {};
template <> struct Step<Op::OP_ENDIF> : NoAction {};
template <> struct Step<Op::OP_LABEL> : NoAction {};

}  // namespace qel
