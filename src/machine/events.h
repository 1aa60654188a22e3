// What a statement marker does when an event is pending.
#pragma once

#include "pc/memory.h"

namespace qel {

// Called by the statement marker while pending_events is not 0.
void process_events();

// Sets EV_BREAK; safe to call from a signal handler.
void request_break();

// OP_ON_EVENT calls an event procedure as the statement hook calls its
// procedure: a frame back to the next instruction, and the procedure's
// return through a built-in sequence.  While one runs, no other is called
// (its own statements polling for events leave them queued).
void call_event_procedure(FarPtr entry);
bool event_procedure_running();

}  // namespace qel
