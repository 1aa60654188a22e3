// Host signals the stand-in PC turns into its own events.
#pragma once

namespace qel {

// Ctrl-C (SIGINT) becomes the keyboard's Ctrl-Break: a key code 0 and
// interrupt 1Bh; a second one while the first is pending ends the run, as
// SIGTERM, SIGHUP, SIGQUIT and SIGPIPE do (machine/events.h).
void install_host_signals();

// At the host's turn: queues the key code 0 of a Ctrl-Break, and raises
// interrupt 1Bh for a break that came while its vector pointed at machine
// code, which cannot run in a signal handler.
void deliver_host_signals();

}  // namespace qel
