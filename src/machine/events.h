// What a statement marker does when an event is pending.
#pragma once

namespace qel {

// Called by the statement marker while pending_events is not 0.
void process_events();

// What EV_HOST calls: the host's poll, when a host is attached.
extern void (*host_poll_hook)();

// Sets EV_BREAK; safe to call from a signal handler.
void request_break();

}  // namespace qel
