// The handlers of the fused forms: the steps of each FUSED line of the
// opcode list, run one after the other (machine/steps.h).
#include <type_traits>

#include "machine/control_steps.h"
#include "machine/dispatch.h"
#include "machine/steps.h"
#include "numbers/integer_steps.h"
#include "numbers/real_steps.h"
#include "values/element_steps.h"
#include "values/variable_steps.h"

namespace qel {

namespace {

template <int Op>
constexpr bool has_step = requires { sizeof(Step<Op>); };
template <int Op>
using StepOf = std::conditional_t<has_step<Op>, Step<Op>, HandOver>;

constexpr int length(int form) { return fused_info[form].length(); }
constexpr int opcode(int form, int k) { return fused_info[form].ops[k]; }

// Bytes from the run's first operand word to those of instruction k.
constexpr unsigned operands_of(int form, int k) {
  unsigned bytes = 0;
  for (int i = 0; i < k; i++) bytes += 2 * op_operand_counts[opcode(form, i)] + 2;
  return bytes;
}

// Where the run stopped: the registers, and the opcode whose own handler
// goes on from there (-1 when the run is done).
struct Stop {
  HotRegs r;
  int op;
};

// The steps from k on, with ip the run's first operand word.
template <class Mem, int Form, int K>
[[gnu::always_inline]] inline Stop run_from(HotRegs r, uint64_t ip) {
  constexpr int op = opcode(Form, K);
  constexpr unsigned at = operands_of(Form, K);
  static_assert(K + 1 == length(Form) || has_step<op>,
                "only the last instruction of a fused run may be left to its own handler");
  HotRegs before = r;
  Outcome o = StepOf<op>::template run<Mem>(r, RunOperands<at>{ip});
  if (o == Outcome::kJumped) return Stop{r, -1};
  if (o != Outcome::kNext) {
    before.ip = uint16_t(ip + at);
    return Stop{before, op};
  }
  if constexpr (K + 1 < length(Form)) {
    return run_from<Mem, Form, K + 1>(r, ip);
  } else {
    r.ip = uint16_t(ip + operands_of(Form, K + 1) - 2);
    return Stop{r, -1};
  }
}

template <class Mem, int Form>
inline HotRegs run(HotRegs entry) {
  constexpr unsigned bytes = operands_of(Form, length(Form)) - 2;
  if (entry.run_wraps(bytes)) TAIL_CALL(op_handlers[opcode(Form, 0)](entry));
  Stop s = run_from<Mem, Form, 0>(entry, entry.ip);
  if (s.op >= 0) TAIL_CALL(op_handlers[s.op](s.r));
  RETURN_NEXT(s.r);
}

// (An out-of-reach step stops the run, so Inline's retry is never taken.)
HotRegs never_retried(HotRegs r) { RETURN_NEXT(r); }

}  // namespace

template <int Form>
HotRegs fused_form(HotRegs r) {
  TAIL_CALL(run<Inline<never_retried>, Form>(r));
}

#define X(...)
#define FUSED(name, ...) template HotRegs fused_form<Fused::name>(HotRegs);
#include "machine/opcodes.def"
#undef FUSED
#undef X

}  // namespace qel
