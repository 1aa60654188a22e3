// Procedure and function calls and returns.
//
// A call pushes a return frame (return offset, code block, tag 0) and the
// callee's local storage, filled with 2-byte filler records; the parameter
// and LOCAL opcodes then build their slots in it.  A return removes every
// record above the frame, acting on each by its tag.
#include "machine/procedures.h"

#include "machine/call_steps.h"
#include "machine/control_stack.h"
#include "machine/data_segment.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/hot_memory.h"
#include "machine/local_slots.h"
#include "machine/machine.h"
#include "startup/program_file.h"
#include "startup/symbol_tables.h"
#include "values/string_heap.h"

namespace qel {

FarPtr entry_point(int table, uint16_t offset) {
  if (!table_holds(table, offset, 4)) return 0;
  return peek32(table_seg(table), offset);
}

void enter_procedure(FarPtr entry, int args, uint16_t ret_seg, uint16_t ret_off) {
  uint16_t seg = far_seg(entry), at = far_off(entry);
  int declared = int16_t(peek16(seg, uint16_t(at - 4)));
  int16_t locals = int16_t(peek16(seg, uint16_t(at - 2)));
  if (declared != args) raise(args > declared ? kErrTooManyParameters : kErrMissingParameter);
  uint32_t top = uint32_t(M.csp) + kReturnFrameSize + uint32_t(locals < 0 ? -locals : 0);
  push_return_frame(ret_seg, ret_off);
  if (top + kCallMargin > M.sp) raise(kErrStackOverflow);  // the trap unwinds the frame
  for (uint16_t p = M.csp; p < top; p = uint16_t(p + 2)) set_cs_word(p, kTagFiller);
  M.csp = uint16_t(top);
  set_code_block(seg, at);
  M.statement_csp = M.procedure_base = M.csp;
  M.current_statement = at;
}

// Operands: procedure (byte offset in M), argument count.
namespace {
void op_call_plain() {
  FarPtr entry = entry_point(TABLE_M, fetch_word());
  int args = fetch_signed();
  if (far_seg(entry) == 0) raise(kErrProcedureUndefined);
  enter_procedure(entry, args, M.code_seg, M.ip);
}

void call_function(int table) {
  FarPtr entry = entry_point(table, fetch_word());
  int args = fetch_signed();
  if (value_stack_depth() >= kMaxExpressionSlots) raise(kErrTooComplex);
  if (far_seg(entry) == 0) raise(kErrFunctionUndefined);
  enter_procedure(entry, args, M.code_seg, M.ip);
}
void call_function_t() { call_function(TABLE_T); }
void call_function_u() { call_function(TABLE_U); }

}  // namespace

// The common calls from their steps (machine/call_steps.h); the plain
// routines raise the errors.
STEP_HANDLER_OR_PLAIN(op_call, Op::OP_CALL, op_call_plain)
STEP_HANDLER_OR_PLAIN(op_call_fn, Op::OP_CALL_FN, call_function_t)
STEP_HANDLER_OR_PLAIN(op_call_fn_str, Op::OP_CALL_FN_STR, call_function_u)

// Operand n, then n entries of an opcode word and a procedure operand.  The
// integer on top (kept there) chooses the entry.
void op_on_call() {
  uint16_t n = fetch_word();
  uint16_t after = uint16_t(M.ip + 4 * n);
  int k = int16_t(slot_int(slot()));
  if (k < 1 || k > n) {
    M.ip = after;
    return;
  }
  FarPtr entry = entry_point(TABLE_M, code_word(uint16_t(M.ip + 4 * (k - 1) + 2)));
  if (far_seg(entry) == 0) raise(kErrProcedureUndefined);
  enter_procedure(entry, 0, M.code_seg, after);
}

namespace {
void return_from_procedure() {
  for (;;) {
    uint16_t tag = top_tag();
    if (tag == kTagReturnFrame) break;
    remove_slot(tag);
  }
  if (M.csp < kReturnFrameSize) raise(kErrStackOverflow);  // a return with no frame
  M.csp = uint16_t(M.csp - kReturnFrameSize);
  uint16_t offset = cs_word(M.csp), seg = cs_word(uint16_t(M.csp + 2));
  set_code_block(seg, offset);
  M.current_statement = offset;
  M.statement_csp = M.procedure_base = M.csp;
}

}  // namespace

// The common return from its step (machine/call_steps.h).
STEP_HANDLER_OR_PLAIN(op_return, Op::OP_RETURN, return_from_procedure)

// A LOCAL string being returned is copied out before the return releases it.
void op_return_str() {
  FarPtr owner = slot_far(slot());
  if (far_seg(owner) == M.stack_seg) set_slot_far(slot(), new_temp_string(StringBytes(owner).view()));
  return_from_procedure();
}

void op_end_function() { raise(kErrEndFunctionExecuted); }

FarPtr builtin_code(int word_index) { return far_ptr(kDataSeg, uint16_t(kDsMachineCode + 2 * word_index)); }

void write_builtin_code() {
  poke16(builtin_code(kBuiltinLeaveWithError), kWordLeaveWithError);
  poke16(builtin_code(kBuiltinResumeHook), kWordResumeHook);
  poke16(builtin_code(kBuiltinResumeHook + 1), executable_word(Op::OP_END_PROC));
  poke16(builtin_code(kBuiltinEventReturn), kWordEventReturn);
  poke16(builtin_code(kBuiltinEventReturn + 1), executable_word(Op::OP_END_PROC));
}

}  // namespace qel
