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
// The opcode of a translated code word.
constexpr int opcode_of_word(uint16_t word) { return word; }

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
