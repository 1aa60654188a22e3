// Jumps, IF, the condition loops, EXIT and GOTO.  Every target is an
// offset in the current code block, written by the link pass.  All but
// GOTO are hot handlers.
#include "machine/control_stack.h"
#include "machine/control_steps.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "startup/program_file.h"
#include "startup/symbol_tables.h"

namespace qel {

namespace {

inline void jump(HotRegs& r) { r.ip = r.code_word(r.ip); }
inline void skip_target(HotRegs& r) { r.skip_words(1); }

// EXIT out of a FOR loop also removes the loop's record.
template <class Mem>
HotRegs exit_for_if(HotRegs entry) {
  HotRegs r = entry;
  if (r.pop_int() == 0) {
    skip_target(r);
    RETURN_NEXT(r);
  }
  uint16_t tag_at = uint16_t(M.csp - 2);
  if (Mem::out_of_reach(M.stack_seg, tag_at, 2)) TAIL_CALL(Mem::retry(entry));
  M.csp = uint16_t(M.csp - (2 - int16_t(Mem::peek16(M.stack_seg, tag_at))));
  M.statement_csp = M.csp;
  jump(r);
  M.current_statement = r.ip;
  RETURN_NEXT(r);
}

}  // namespace

// From their steps (machine/control_steps.h); each is the handler of every
// opcode that acts as the one named.
STEP_HANDLER(op_jump, Op::OP_JUMP)
STEP_HANDLER(op_no_action, Op::OP_ENDIF)
STEP_HANDLER(op_skip_operand, Op::OP_LABEL)
STEP_HANDLER(op_if, Op::OP_IF)
STEP_HANDLER(op_until, Op::OP_UNTIL)
STEP_HANDLER(op_exit_if, Op::OP_EXIT_IF)
HOT_MEMORY_HANDLER(op_exit_for_if, exit_for_if)

// A label entry: code position (4), DATA position (4), two local-storage
// counts (2 + 2), the FOR nesting at the label as a negative byte count (2).
void op_goto() {
  uint16_t label = fetch_word();
  if (!table_holds(TABLE_V, label, 16)) raise(kErrGoto);
  uint16_t v = table_seg(TABLE_V);
  FarPtr target = peek32(v, label);
  int16_t frame_shift = int16_t(peek16(v, uint16_t(label + 12)));
  if (far_seg(target) != M.code_seg || M.csp != uint16_t(M.procedure_base - frame_shift)) raise(kErrGoto);
  M.ip = far_off(target);
}

}  // namespace qel
