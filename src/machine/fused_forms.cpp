// The handlers of the fused forms: the steps of each FUSED line of the
// opcode list, and of every statement marker with what follows it, run one
// after the other (machine/steps.h, machine/fused_code.h).
#include "machine/call_steps.h"
#include "machine/control_steps.h"
#include "machine/dispatch.h"
#include "machine/for_next_steps.h"
#include "machine/steps.h"
#include "numbers/integer_steps.h"
#include "numbers/real_steps.h"
#include "startup/program_file.h"
#include "values/element_steps.h"
#include "values/variable_steps.h"

namespace qel {

namespace {

template <int Op>
constexpr bool has_step = requires { sizeof(Step<Op>); };

// A run of opcodes, as a template argument.
struct OpRun {
  uint16_t ops[kMaxFusedRun + 1] = {};
  int length = 0;
};
constexpr OpRun fused_run(int form) {
  OpRun run;
  for (int k = 0; k < fused_info[form].length(); k++) run.ops[run.length++] = fused_info[form].ops[k];
  return run;
}
// A statement marker and the instruction or fused run whose word follows.
constexpr OpRun statement_run(uint16_t next) {
  OpRun run;
  run.ops[run.length++] = Op::OP_STATEMENT;
  if (!is_fused_run_word(next)) {
    run.ops[run.length++] = next;
    return run;
  }
  OpRun rest = fused_run(next - kFusedBase);
  for (int k = 0; k < rest.length; k++) run.ops[run.length++] = rest.ops[k];
  return run;
}

// Bytes from the run's first operand word to those of instruction k.
constexpr unsigned operands_of(const OpRun& run, int k) {
  unsigned bytes = 0;
  for (int i = 0; i < k; i++) bytes += 2 * op_operand_counts[run.ops[i]] + 2;
  return bytes;
}

template <OpRun Run>
constexpr bool hands_over = !has_step<Run.ops[Run.length - 1]>;
template <OpRun Run>
constexpr int stepped = Run.length - (hands_over<Run> ? 1 : 0);

// The steps from k on.  r.ip stays at the run's first operand word until
// the run ends (a step moves it only to jump, and a jump ends the run).
// Each way out is a jump of its own, to the next instruction or to the
// handler that goes on.
template <class Mem, OpRun Run, int K>
[[gnu::always_inline]] inline HotRegs run_from(HotRegs r) {
  constexpr int op = Run.ops[K];
  constexpr unsigned at = operands_of(Run, K);
  static_assert(K + 1 == Run.length || has_step<op>,
                "only the last instruction of a fused run may be left to its own handler");
  uint64_t ip = r.ip;
  HotRegs before = r;
  Outcome o = Step<op>::template run<Mem>(r, RunOperands<at>{ip});
  if (o == Outcome::kJumped) RETURN_NEXT(r);
  if (o != Outcome::kNext) [[unlikely]] {
    before.ip = uint16_t(ip + at);
    TAIL_CALL(op_handlers[op](before));
  }
  if constexpr (K + 1 < stepped<Run>) {
    TAIL_CALL(run_from<Mem, Run, K + 1>(r));
  } else if constexpr (hands_over<Run>) {
    r.skip_words(int(operands_of(Run, K + 1)) / 2);
    TAIL_CALL(op_handlers[Run.ops[Run.length - 1]](r));
  } else {
    r.skip_words(int(operands_of(Run, K + 1) - 2) / 2);
    RETURN_NEXT(r);
  }
}

// (An out-of-reach step stops the run, so Inline's retry is never taken.)
HotRegs never_retried(HotRegs r) { RETURN_NEXT(r); }

// The steps read their operands in place, without wrapping at the end of
// the code segment: the fuse pass puts a run only inside a code block,
// which ends well before it (kMaxBlockSize), so only a fused word the
// program copied there itself can have its run cross the end, and then its
// operands come from the bytes that follow in the memory array.
static_assert(kMaxBlockSize + 2 * (kMaxFusedRun + 1) * 8 < 0x10000);
static_assert(2 * (kMaxFusedRun + 1) * 8 + 8 <= kMemorySlack);

// The instructions a run steps through are of fixed length, of at most 7
// operand words (the one it hands over may be of any).
constexpr bool fixed_lengths(const OpRun& run, int stepped) {
  for (int k = 0; k < stepped; k++)
    if (op_operand_counts[run.ops[k]] < 0 || op_operand_counts[run.ops[k]] > 7) return false;
  return true;
}

// No FUSED run starts with a statement marker: the markers are fused with
// what follows them, by the forms after the list.
constexpr bool no_run_starts_with_a_marker() {
  for (int f = 0; f < kFusedCount; f++)
    if (fused_info[f].ops[0] == Op::OP_STATEMENT) return false;
  return true;
}
static_assert(no_run_starts_with_a_marker());

template <OpRun Run>
inline HotRegs run(HotRegs entry) {
  static_assert(Run.length <= kMaxFusedRun + 1 && fixed_lengths(Run, stepped<Run>));
  TAIL_CALL(run_from<Inline<never_retried>, Run, 0>(entry));
}

template <int Form>
constexpr bool has_run_step = requires { sizeof(RunStep<Form>); };

// The run's steps one by one (out of line: what the run's own step does
// not need, it does not pay for).
template <int Form>
[[gnu::noinline]] HotRegs fused_steps(HotRegs r) {
  TAIL_CALL(run<fused_run(Form)>(r));
}

}  // namespace

template <int Form>
HotRegs fused_form(HotRegs r) {
  if constexpr (has_run_step<Form>) {
    HotRegs s = r;
    if (RunStep<Form>::template run<Inline<never_retried>>(s, RunOperands<0>{r.ip}) == Outcome::kJumped)
      RETURN_NEXT(s);
    TAIL_CALL(fused_steps<Form>(r));
  } else {
    TAIL_CALL(run<fused_run(Form)>(r));
  }
}
template <uint16_t Next>
HotRegs statement_form(HotRegs r) {
  TAIL_CALL(run<statement_run(Next)>(r));
}

#define X(num, ...) template HotRegs statement_form<num>(HotRegs);
#define FUSED(name, ...)                                         \
  template HotRegs fused_form<Fused::name>(HotRegs);             \
  template HotRegs statement_form<fused_word(Fused::name)>(HotRegs);
#include "machine/opcodes.def"
#undef FUSED
#undef X

}  // namespace qel
