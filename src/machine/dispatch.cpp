#include "machine/dispatch.h"

#include <cstdio>
#include <cstdlib>

#include "machine/control_stack.h"
#include "machine/data_chain.h"
#include "machine/errors.h"
#include "machine/events.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "machine/procedures.h"
#include "machine/run_time_state.h"
#include "machine/statement_hook.h"
#include "numbers/functions.h"

namespace qel {

Machine M;
KEPT_WITH_THE_RUN(M);
volatile uint8_t pending_events;

#ifdef QEL_CHECK_REGISTERS
bool registers_held;
void registers_held_fault() {
  std::fprintf(stderr, "qelrun: M's registers used while a hot handler holds them (ip %04X)\n", M.ip);
  std::abort();
}
void unchecked_inline_access(uint16_t seg, uint16_t off) {
  std::fprintf(stderr, "qelrun: a hot handler accessed %04X:%04X inline without checking it\n", seg, off);
  std::abort();
}
#endif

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

// A plain handler works on M: its entry in the table stores the hot
// registers before it and loads them back after.
template <void (*PlainHandler)()>
constexpr Handler table_entry() {
  return run_plain<PlainHandler>;
}
template <HotRegs (*HotHandler)(HotRegs)>
constexpr Handler table_entry() {
  return HotHandler;
}

// The table for memory without a planar window, whose hot handlers work
// on it with plain host loads and stores, or the one for memory with it,
// where a fused form runs its first instruction alone.
template <bool Planar>
constexpr std::array<Handler, kHandlerTableSize> make_handler_table() {
  std::array<Handler, kHandlerTableSize> t{};
  for (auto& h : t) h = table_entry<op_invalid>();
#define HOT(handler) handler
#define HOT_MEM(handler) Planar ? handler##_planar : handler
#define X(num, name, ops, kind, cls, ck, handler, ...) \
  t[num] = table_entry<handler>();                \
  t[statement_word(num)] = Planar ? op_statement : statement_form<num>;
#define FUSED(name, ...)                                                                          \
  t[fused_word(Fused::name)] = Planar ? t[fused_info[Fused::name].ops[0]] : fused_form<Fused::name>; \
  t[statement_word(fused_word(Fused::name))] = Planar ? op_statement : statement_form<fused_word(Fused::name)>;
#include "machine/opcodes.def"
#undef FUSED
#undef X
#undef HOT_MEM
#undef HOT
  t[kWordLeaveWithError] = table_entry<op_leave_with_error>();
  t[kWordResumeHook] = table_entry<op_resume_hook>();
  t[kWordReturnToHost] = table_entry<op_return_to_host>();
  t[kWordEventReturn] = table_entry<op_event_return>();
  return t;
}

#ifdef QEL_CHECK_REGISTERS
// The frame of the innermost dispatch loop: an instruction started far
// below it was started inside another's handler, by a call where a tail
// call belongs, and would run the rest of the program before returning.
const void* dispatch_frame;
struct DispatchFrame {
  const void* outer = dispatch_frame;
  DispatchFrame() { dispatch_frame = __builtin_frame_address(0); }
  ~DispatchFrame() { dispatch_frame = outer; }
};
#endif

// Threaded, the loop starts the first instruction and gets control back
// only from a handler that returns; otherwise it runs four instructions to
// a round.  A raise leaves the loop with the registers in M; run_program
// enters it again after the trap.
void dispatch_loop() {
#ifdef QEL_CHECK_REGISTERS
  DispatchFrame frame;
#endif
  HotRegs r = HotRegs::load();
  for (;;) {
    r = next_instruction(r);
    r = next_instruction(r);
    r = next_instruction(r);
    r = next_instruction(r);
  }
}

constexpr std::array<Handler, kHandlerTableSize> inline_handlers = make_handler_table<false>();
constexpr std::array<Handler, kHandlerTableSize> planar_handlers = make_handler_table<true>();

// The words whose entries differ between the two.
constexpr int count_planar_words() {
  int n = 0;
  for (int w = 0; w < kHandlerTableSize; w++) n += inline_handlers[w] != planar_handlers[w];
  return n;
}
constexpr auto planar_words = [] {
  std::array<uint16_t, count_planar_words()> words{};
  int n = 0;
  for (int w = 0; w < kHandlerTableSize; w++)
    if (inline_handlers[w] != planar_handlers[w]) words[n++] = uint16_t(w);
  return words;
}();

// Those entries are copied over: the dispatch table stays at its address.
void follow_planar_window(bool mapped) {
  const auto& to = mapped ? planar_handlers : inline_handlers;
  for (uint16_t w : planar_words) op_handlers[w] = to[w];
}
struct FollowPlanarWindow {
  FollowPlanarWindow() { planar_window_listener = follow_planar_window; }
} follow_planar_window_from_the_start;

}  // namespace

constinit std::array<Handler, kHandlerTableSize> op_handlers = inline_handlers;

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
  pending_events = uint8_t(pending_events & EV_HOST);  // the host keeps its turn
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

#ifdef QEL_DISPATCH_BUDGET
uint64_t dispatch_budget = UINT64_MAX;
void budget_spent() {
#ifdef QEL_CHECK_REGISTERS
  registers_held = false;  // the registers are abandoned with the run
#endif
  exit_runtime(0);
}
#endif

#ifdef QEL_CHECK_REGISTERS
void expect_shallow_dispatch(const void* frame) {
  constexpr uintptr_t kDeepest = 16 * 1024;  // a few handler frames, with the sanitizer's red zones
  if (dispatch_frame && uintptr_t(frame) + kDeepest < uintptr_t(dispatch_frame)) {
    std::fprintf(stderr, "qelrun: an instruction started inside another's handler (ip %04X)\n", M.ip);
    std::abort();
  }
}
#endif

namespace {
struct ReturnToHost {};
}  // namespace

void op_return_to_host() { throw ReturnToHost{}; }

void run_instructions(uint16_t seg, uint16_t offset) {
  set_code_block(seg, offset);
  try {
    dispatch_loop();
  } catch (const ReturnToHost&) {
  }
}

// Every statement starts here.  Where handlers do not pass control on
// themselves, the marker still does (a tail jump, where the compiler makes
// one), so the host stack grows by no more than a run of markers.
HotRegs op_statement(HotRegs r) {
  M.current_statement = r.ip;
  if (pending_events) [[unlikely]]
    TAIL_CALL(run_plain<process_events>(r));
  TAIL_CALL(next_instruction(r));
}

void op_drop() { drop_slots(); }

}  // namespace qel
