// What a statement marker does when an event is pending.
#pragma once

#include <csignal>

#include "pc/memory.h"

namespace qel {

// Called by the statement marker while pending_events is not 0.
void process_events();

// Sets EV_BREAK; safe to call from a signal handler.
void request_break();

// The host signal that is to end the run (SIGTERM, SIGHUP, ...), 0 if none;
// stop_taken once the run has begun to end for it.
extern volatile sig_atomic_t stop_signal, stop_taken;
// Asks for the run to end; safe in a signal handler.  The run ends at the
// next statement, wait or other point that calls end_run_if_stopped, never
// inside the handler.
void request_stop(int signal);
// Ends the run through its normal exit (channels flushed and closed, the
// host given back what was taken) when a stop was asked for: a note on
// standard error, exit code 128 + the signal's number.
[[noreturn]] void end_stopped_run();
inline void end_run_if_stopped() {
  if (stop_signal) end_stopped_run();
}

// OP_ON_EVENT calls an event procedure as the statement hook calls its
// procedure: a frame back to the next instruction, and the procedure's
// return through a built-in sequence.  While one runs, no other is called
// (its own statements polling for events leave them queued).
void call_event_procedure(FarPtr entry);
bool event_procedure_running();

}  // namespace qel
