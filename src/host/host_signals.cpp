#include "host/host_signals.h"

#include <csignal>

#include "machine/machine.h"
#include "pc/interrupts.h"

namespace qel {

namespace {

volatile sig_atomic_t break_for_handler;

// Serves the Ctrl-Break interrupt when its vector is a service stub, which
// only sets an event bit: safe in a signal handler.  A handler the program
// installed in machine code runs at the host's next turn instead.
void on_interrupt(int) {
  Regs r;
  if (serve_stub(get_vector(0x1B), r)) return;
  break_for_handler = 1;
  pending_events = uint8_t(pending_events | EV_HOST);
}

}  // namespace

void install_host_signals() {
  struct sigaction sa = {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

void deliver_host_signals() {
  if (!break_for_handler) return;
  break_for_handler = 0;
  Regs r;
  call_interrupt(0x1B, r);
}

}  // namespace qel
