// The run time's three interrupt hooks: Ctrl-Break (1Bh) and the timer tick
// (1Ch) request a break, the critical-error handler (24h) fails the DOS call.
#pragma once

namespace qel {

void install_interrupt_hooks();
void restore_interrupt_hooks();

}  // namespace qel
