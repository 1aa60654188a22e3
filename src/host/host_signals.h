// Host signals the stand-in PC turns into its own events.
#pragma once

namespace qel {

// Ctrl-C (SIGINT) becomes the keyboard's Ctrl-Break: interrupt 1Bh.
void install_host_signals();

}  // namespace qel
