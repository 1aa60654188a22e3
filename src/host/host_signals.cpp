#include "host/host_signals.h"

#include <csignal>

#include "pc/interrupts.h"

namespace qel {

namespace {
// Only follows the vector and sets an event bit: safe in a signal handler.
void on_interrupt(int) {
  Regs r;
  call_interrupt(0x1B, r);
}
}  // namespace

void install_host_signals() {
  struct sigaction sa = {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace qel
