// The dispatch loop, the handler table and the run entry.
#pragma once

#include <array>
#include <cstdint>

#include "machine/machine.h"
#include "machine/opcodes.h"

namespace qel {

// Words of the machine's own code sequences, beyond the opcode list: they
// are never in a program's code.
constexpr uint16_t kWordLeaveWithError = 1042;  // leave the machine with the last error
constexpr uint16_t kWordResumeHook = 1043;      // the statement hook procedure has returned
constexpr uint16_t kWordReturnToHost = 1044;   // run_instructions returns (tests)
constexpr uint16_t kWordEventReturn = 1045;    // an event procedure has returned
void op_leave_with_error();
void op_return_to_host();
void op_resume_hook();
void op_event_return();

// The code word that runs opcode `op` (the loader and link pass write it).
constexpr uint16_t executable_word(int op) { return uint16_t(op); }

// Words of fused forms, which the fuse pass writes in place of opcode
// words (machine/fused_code.h): a run of the opcode list's FUSED lines, and
// a statement marker fused with the word of the instruction after it.
constexpr uint16_t kFusedBase = 0x0800;
constexpr uint16_t kStatementBase = 0x1000;
static_assert(kFusedBase >= kOpcodeCount + 3 && kFusedBase + kFusedCount <= kStatementBase);
constexpr uint16_t fused_word(int form) { return uint16_t(kFusedBase + form); }
constexpr bool is_fused_run_word(uint16_t w) { return w >= kFusedBase && w < kFusedBase + kFusedCount; }
// Whether a statement marker fuses with the instruction whose word is w.
constexpr bool fuses_after_statement(uint16_t w) { return w < kOpcodeCount || is_fused_run_word(w); }
constexpr uint16_t statement_word(uint16_t next) { return uint16_t(kStatementBase + next); }
constexpr bool is_statement_word(uint16_t w) {
  return w >= kStatementBase && fuses_after_statement(uint16_t(w - kStatementBase));
}

// The bytes a fused run's instructions take after its first word.
constexpr int run_operand_bytes(int form) {
  int words = -1;
  for (int k = 0; k < fused_info[form].length(); k++) words += 1 + op_operand_counts[fused_info[form].ops[k]];
  return 2 * words;
}

// The handlers of fused form `Form`, and of a statement marker fused with
// the instruction or fused run whose word is Next (machine/fused_forms.cpp).
template <int Form>
HotRegs fused_form(HotRegs r);
template <uint16_t Next>
HotRegs statement_form(HotRegs r);

// The opcode of a translated code word; for a fused form, that of its first
// instruction.
constexpr int opcode_of_word(uint16_t word) {
  if (is_statement_word(word)) return Op::OP_STATEMENT;
  if (is_fused_run_word(word)) return fused_info[word - kFusedBase].ops[0];
  return word;
}

// Thrown by OP_END to leave run_program.
struct MachineStop {};

// Runs the code at code_seg:offset until OP_END.
void run_program(uint16_t code_seg, uint16_t offset);

// Exit code for an instruction whose handler is not built (distinct from
// every error code and load failure).
constexpr int kExitUnbuiltOpcode = 200;

// Runs the code at seg:offset up to a kWordReturnToHost word, which leaves
// M's registers just after it (for tests).
void run_instructions(uint16_t seg, uint16_t offset);

// Declarations of every handler named in the opcode list: `op_name` is a
// plain handler, HOT(op_name) a hot one, HOT_MEM(op_name) a hot one with
// its planar form too.  The markers turn into two arguments so that the
// declaration can tell the kinds apart.
#define HOT(handler) QEL_HOT, handler
#define HOT_MEM(handler) QEL_HOT_MEM, handler
#define QEL_PICK_THIRD(a, b, c, ...) c
#define QEL_DECLARE_QEL_HOT(handler) HotRegs handler(HotRegs r);
#define QEL_DECLARE_QEL_HOT_MEM(handler) HotRegs handler(HotRegs r); HotRegs handler##_planar(HotRegs r);
#define QEL_DECLARE_HOT(tag, handler) QEL_DECLARE_##tag(handler)
#define QEL_DECLARE_PLAIN(handler) void handler();
#define QEL_DECLARE(...) QEL_PICK_THIRD(__VA_ARGS__, QEL_DECLARE_HOT, QEL_DECLARE_PLAIN, )(__VA_ARGS__)
#define X(num, name, ops, kind, cls, ck, handler, group, synopsis) QEL_DECLARE(handler)
#include "machine/opcodes.def"
#undef X
#undef QEL_DECLARE
#undef QEL_DECLARE_PLAIN
#undef QEL_DECLARE_HOT
#undef QEL_DECLARE_QEL_HOT_MEM
#undef QEL_DECLARE_QEL_HOT
#undef QEL_PICK_THIRD
#undef HOT_MEM
#undef HOT

}  // namespace qel

namespace qel {
// Stops the run with a message naming what is missing (a device, a mode,
// a driver operation that a later stage of the run time provides).
[[noreturn]] void not_built(const char* what);
}  // namespace qel
