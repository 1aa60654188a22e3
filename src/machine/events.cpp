/*
 * Requests set bits in pending_events, and process_events acts on them later, between statements.
 * A stop comes first and ends the run; the host poll, the trace, and then a break or the statement
 * hook follow. A flag and a saved control-stack top tell whether an event procedure is still
 * running.
 */
#include "machine/events.h"

#include <cstdio>

#include "machine/break_question.h"
#include "machine/control_stack.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/hooks.h"
#include "machine/machine.h"
#include "machine/procedures.h"
#include "machine/statement_hook.h"

namespace qel {

void request_break() { pending_events = uint8_t(pending_events | EV_BREAK); }

volatile sig_atomic_t stop_signal, stop_taken;

void request_stop(int signal) {
  // The first signal is kept, so it decides the exit code: 15 gives 143.
  if (!stop_signal) stop_signal = signal;
  pending_events = uint8_t(pending_events | EV_HOST);
}

void end_stopped_run() {
  int signal = stop_signal;
  stop_taken = 1;
  flush_host_output();
  const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : signal == SIGQUIT ? "SIGQUIT"
                     : signal == SIGPIPE ? "SIGPIPE" : signal == SIGINT ? "a second SIGINT" : "a signal";
  std::fprintf(stderr, "qelrun: ended by %s\n", name);
  exit_runtime(128 + signal);
}

namespace {
bool event_procedure_active;
uint16_t event_frame_top;  // csp just above the frame back to the program
}  // namespace

bool event_procedure_running() {
  // An error that unwound the procedure's frames ended it as well.
  if (event_procedure_active && M.csp <= event_frame_top) event_procedure_active = false;
  return event_procedure_active;
}

void call_event_procedure(FarPtr entry) {
  push_return_frame(M.code_seg, M.ip);
  // Taken between the two pushes: csp at or below this mark means the procedure's own frame is
  // gone.
  uint16_t top = M.csp;
  FarPtr back = builtin_code(kBuiltinEventReturn);
  enter_procedure(entry, 0, far_seg(back), far_off(back));
  event_frame_top = top;
  event_procedure_active = true;
}

void op_event_return() { event_procedure_active = false; }

namespace {

// A break procedure runs before the next statement; "break off" ignores
// the break; otherwise the user is asked.
void handle_break() {
  FarPtr handler = errors.handler[kSlotBreak];
  if (far_seg(handler)) return enter_procedure(handler, 0, M.code_seg, M.ip);
  // Segment 0 with a nonzero offset is "break off"; both zero goes on to the question.
  if (far_off(handler)) return;
  if (ask_stop_question()) raise(kErrStopped);
}

}  // namespace

void process_events() {
  end_run_if_stopped();
  if ((pending_events & EV_HOST) && host_hooks.poll) host_hooks.poll();
  if (pending_events & EV_TRACE) write_statement_trace();
  if (pending_events & EV_BREAK) {
    // Cleared before handling, because handle_break can leave by raise and the same break would
    // otherwise still be pending.
    pending_events = uint8_t(pending_events & ~EV_BREAK);
    handle_break();
  } else if (pending_events & EV_STATEMENT_HOOK) {
    run_statement_hook();
  }
}

}  // namespace qel
