#include "machine/dispatch.h"

#include <cstdio>

#include "machine/control_stack.h"
#include "machine/data_chain.h"
#include "machine/errors.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "machine/procedures.h"
#include "machine/statement_hook.h"
#include "numbers/functions.h"
#include "startup/start_up.h"

namespace qel {

Machine M;
volatile uint8_t pending_events;

namespace {

[[noreturn]] void stop_at_bad_word(const char* what) {
  uint16_t word = code_word(uint16_t(M.ip - 2));
  int op = opcode_of_word(word);
  std::fflush(stdout);
  if (op < kOpcodeCount)
    std::fprintf(stderr, "qelrun: opcode %d (%s) is %s\n", op, op_info[op].name, what);
  else
    std::fprintf(stderr, "qelrun: code word %u at %04X:%04X is not an opcode\n", word, M.code_seg, uint16_t(M.ip - 2));
  exit_runtime(kExitUnbuiltOpcode);
}

void op_invalid() { stop_at_bad_word("not an opcode"); }

constexpr std::array<Handler, kHandlerTableSize> make_handler_table() {
  std::array<Handler, kHandlerTableSize> t{};
  for (auto& h : t) h = op_invalid;
#define X(num, name, ops, kind, cls, ck, handler) t[num] = handler;
#include "machine/opcodes.def"
#undef X
  t[kWordLeaveWithError] = op_leave_with_error;
  t[kWordResumeHook] = op_resume_hook;
  return t;
}

// One fetch and one indirect call per instruction, four to a round.
#define DISPATCH_ONE()                                      \
  do {                                                      \
    uint16_t w_;                                            \
    std::memcpy(&w_, M.code + M.ip, 2);                     \
    M.ip = uint16_t(M.ip + 2);                              \
    op_handlers[w_ & (kHandlerTableSize - 1)]();            \
  } while (0)

void dispatch_loop() {
  for (;;) {
    DISPATCH_ONE();
    DISPATCH_ONE();
    DISPATCH_ONE();
    DISPATCH_ONE();
  }
}

}  // namespace

constinit const std::array<Handler, kHandlerTableSize> op_handlers = make_handler_table();

void unbuilt() { stop_at_bad_word("not built yet"); }

// CASE items, single-line function headers and ON CALL entries are read,
// never run; reaching one means the code was jumped into wrongly.
void op_not_executable() { stop_at_bad_word("never executed"); }

void not_built(const char* what) {
  std::fflush(stdout);
  std::fprintf(stderr, "qelrun: %s is not built yet\n", what);
  exit_runtime(kExitUnbuiltOpcode);
}

void run_program(uint16_t code_seg, uint16_t offset) {
  // A nested start (a program run by a program) gives the caller's
  // registers back when it ends; the machine stack itself stays.
  Machine caller = M;
  set_code_block(code_seg, offset);
  M.sp = machine_stack_top();
  M.csp = 0;
  M.statement_csp = 0;
  M.vsp = M.value_stack_base = kDsValueStack;
  M.procedure_base = 0;
  M.current_statement = offset;
  restore_data();
  write_builtin_code();
  pending_events = 0;
  start_statement_trace();
  randomize(0);  // each run its own sequence, unless the program seeds
  for (;;) {
    try {
      dispatch_loop();
    } catch (const MachineStop&) {
      break;
    } catch (const RunError& e) {
      if (!take_error_trap(e)) throw;
    }
  }
  caller.stack_seg = M.stack_seg;
  caller.stack_paragraphs = M.stack_paragraphs;
  M = caller;
}

void op_end() { throw MachineStop{}; }

// Every statement starts here, so the marker passes control to the next
// instruction itself (a tail jump) rather than returning to the loop.
// Only markers do this, so even where the jump is an ordinary call the
// host stack grows by no more than a run of consecutive markers.
void op_statement() {
  M.current_statement = M.ip;
  if (pending_events) [[unlikely]] {
    process_events();
    return;
  }
  uint16_t w;
  std::memcpy(&w, M.code + M.ip, 2);
  M.ip = uint16_t(M.ip + 2);
#if defined(__clang__)
  [[clang::musttail]]
#endif
  return op_handlers[w & (kHandlerTableSize - 1)]();
}

void op_drop() { drop_slots(); }

}  // namespace qel
