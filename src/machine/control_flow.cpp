// Jumps, IF, the condition loops, EXIT and GOTO.  Every target is an
// offset in the current code block, written by the link pass.
#include "machine/control_stack.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "startup/program_file.h"
#include "startup/symbol_tables.h"

namespace qel {

namespace {

inline void jump() { M.ip = code_word(M.ip); }
inline void skip_target() { M.ip = uint16_t(M.ip + 2); }
inline void jump_if(bool taken) {
  if (taken) jump();
  else skip_target();
}


}  // namespace

void op_jump() { jump(); }
void op_no_action() {}
void op_skip_operand() { skip_target(); }

void op_if() { jump_if(pop_int() == 0); }
void op_until() { jump_if(pop_int() == 0); }
void op_exit_if() { jump_if(pop_int() != 0); }

// EXIT out of a FOR loop also removes the loop's record.
void op_exit_for_if() {
  if (pop_int() == 0) return skip_target();
  M.csp = uint16_t(M.csp - (2 - int16_t(top_tag())));
  M.statement_csp = M.csp;
  jump();
  M.current_statement = M.ip;
}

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
