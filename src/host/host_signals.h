// Host signals the stand-in PC turns into its own events.
#pragma once

namespace qel {

// Ctrl-C (SIGINT) becomes the keyboard's Ctrl-Break: interrupt 1Bh.
void install_host_signals();

// Raises interrupt 1Bh for a break that came while its vector pointed at
// machine code, which cannot run in a signal handler (the host's turn).
void deliver_host_signals();

}  // namespace qel
