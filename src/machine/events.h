// What a statement marker does when an event is pending.
#pragma once

namespace qel {

// Called by the statement marker while pending_events is not 0.
void process_events();

// Sets EV_BREAK; safe to call from a signal handler.
void request_break();

}  // namespace qel
