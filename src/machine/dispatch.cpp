#include "machine/dispatch.h"

#include <cstdio>

#include "machine/errors.h"
#include "machine/events.h"
#include "machine/machine.h"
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
  M.sp = uint16_t(M.stack_paragraphs * 16 - 2);
  M.csp = 0;
  M.statement_csp = 0;
  M.vsp = M.value_stack_base = kDsValueStack;
  M.procedure_base = 0;
  M.current_statement = offset;
  pending_events = 0;
  randomize(0);  // each run its own sequence, unless the program seeds
  try {
    dispatch_loop();
  } catch (const MachineStop&) {
  }
  caller.stack_seg = M.stack_seg;
  caller.stack_paragraphs = M.stack_paragraphs;
  M = caller;
}

void op_end() { throw MachineStop{}; }

void op_statement() {
  M.current_statement = M.ip;
  if (pending_events) process_events();
}

void op_drop() { drop_slots(); }

}  // namespace qel
