// The program's error trap and RESUME, the handler slots, and the opcodes
// that read the error state.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/control_stack.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "machine/local_slots.h"
#include "machine/procedures.h"
#include "machine/statement_hook.h"
#include "startup/modules.h"
#include "startup/program_file.h"
#include "startup/symbol_tables.h"
#include "values/string_heap.h"

namespace qel {

bool take_error_trap(const RunError& e) {
  FarPtr trap = errors.handler[kSlotErrorTrap];
  if (!e.trappable || is_stop(e.code) || far_seg(trap) == 0) return false;
  errors.unwound = M.csp != M.statement_csp;
  discard_records_down_to(M.statement_csp);
  M.sp = uint16_t(machine_stack_top() - 2);
  errors.trap_csp = M.csp;
  M.vsp = M.value_stack_base;
  release_all_temporaries();  // the value stack that named them is gone
  errors.handler[kSlotErrorTrap] = 0;  // the trap disarms itself
  FarPtr back = builtin_code(kBuiltinLeaveWithError);
  enter_procedure(trap, 0, far_seg(back), far_off(back));
  return true;
}

// Where a trap handler returns to: the error ends the program after all.
void op_leave_with_error() { throw RunError{errors.last_error, false}; }

void clear_handler_slots() {
  for (FarPtr& h : errors.handler) h = 0;
  clear_statement_hook();
}

// ---- RESUME ----
namespace {

// Only the handler's return frame may be above the trap's stack top, and
// the error must not have been resumed yet.
void check_resume() {
  if (M.csp != uint16_t(errors.trap_csp + kReturnFrameSize) || errors.position_seg == 0) raise(kErrNoResume);
}

void resume_at(uint16_t seg, uint16_t offset) {
  M.csp = uint16_t(M.csp - kReturnFrameSize);
  errors.position_seg = 0;
  M.statement_csp = M.csp;
  set_code_block(seg, offset);
  M.current_statement = offset;
}

// Statement-table entry i of a module: the offset of a statement marker.
uint16_t statement_offset(Module m, int i) { return peek16(m.statements_seg(), uint16_t(6 * i)); }

}  // namespace

// Again from the marker of the statement that holds the error position:
// the error position itself unless the error came after a return into the
// middle of a statement.
void op_resume() {
  check_resume();
  uint16_t at = errors.position_off;
  Module m = module_of_code(errors.position_seg);
  if (m && m.statement_count()) {
    for (int i = m.statement_count(); i >= 0; i--) {
      uint16_t s = statement_offset(m, i);
      if (s < at) {
        at = uint16_t(s + 2);
        break;
      }
    }
  }
  resume_at(errors.position_seg, at);
}

void op_resume_next() {
  check_resume();
  Module m = module_of_code(errors.position_seg);
  if (m && m.statement_count()) {
    for (int i = 0; i <= m.statement_count(); i++) {
      uint16_t s = statement_offset(m, i);
      if (s >= errors.position_off) return resume_at(errors.position_seg, s);
    }
  }
  raise(kErrNoResume);
}

// To a label of the failed statement's module (not the main program).
void op_resume_label() {
  uint16_t label = fetch_word();
  check_resume();
  FarPtr target = table_holds(TABLE_V, label, 16) ? peek32(table_seg(TABLE_V), label) : 0;
  uint16_t seg = far_seg(target);
  if (seg == 0 || seg == first_module().code_seg() || seg != errors.position_seg) raise(kErrNoResume);
  uint16_t at = far_off(target);
  if (opcode_of_word(peek16(seg, at)) == Op::OP_STATEMENT) at = uint16_t(at + 2);
  resume_at(seg, at);
}

// ---- handler slots ----
void op_proc_address() { push_far(entry_point(TABLE_M, fetch_word())); }

#define SET_HANDLER(name, slot_number) \
  void name() { errors.handler[slot_number] = pop_far(); }
SET_HANDLER(op_set_handler_event, 0)
SET_HANDLER(op_set_handler_event_1, 1)
SET_HANDLER(op_set_handler_event_20, 2)
SET_HANDLER(op_set_handler_event_2, 3)
SET_HANDLER(op_set_handler_break, kSlotBreak)
SET_HANDLER(op_set_handler_error, kSlotErrorTrap)
#undef SET_HANDLER

void op_break_off() { errors.handler[kSlotBreak] = far_ptr(0, 1); }
void op_break_on() { errors.handler[kSlotBreak] = 0; }
void op_error_off() { errors.handler[kSlotErrorTrap] = 0; }

void op_err() { push_int(errors.last_error); }

// The text of an error code; a code without one shows its number in the
// last four characters of "Error #xxx".
void op_error_text() {
  int32_t code = slot_int(slot());
  std::string text;
  if (const char* t = error_text(code)) {
    text = t;
  } else {
    long long magnitude = std::min(std::llabs(code), 999LL);
    char tail[8];
    std::snprintf(tail, sizeof tail, "%c%03lld", code < 0 ? '-' : ' ', magnitude);
    text = error_table[error_table_size - 1].text;
    text.replace(text.size() - 4, 4, tail);
  }
  set_slot_far(slot(), new_temp_string(text));
}
void op_err_unwound() { push_int(errors.unwound ? 1 : 0); }

}  // namespace qel
