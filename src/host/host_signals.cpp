#include "host/host_signals.h"

#include <csignal>
#include <ctime>

#include "host/host_input.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "pc/interrupts.h"

namespace qel {

namespace {

volatile sig_atomic_t break_for_handler;
volatile sig_atomic_t break_key;  // a Ctrl-Break's key code 0 is yet to be queued

// Termination, hangup, quit, and a closed pipe on standard output end the
// run through its normal exit, so that no written byte is lost.  A run
// that has not come to a point where it ends within a second of the first
// signal (machine code that never yields, say) is ended by the next one at
// once, as it would be without this handler; but not by SIGPIPE, which
// every further write to the closed pipe brings.
timespec stop_asked;

void on_stop(int signal) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (stop_signal && !stop_taken && signal != SIGPIPE && now.tv_sec - stop_asked.tv_sec > 1) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  if (!stop_signal) stop_asked = now;
  request_stop(signal);
}

// Ctrl-C is the keyboard's Ctrl-Break: a key code 0 for the BIOS buffer
// (queued at the host's next turn), so that a wait for a key returns, and
// interrupt 1Bh.  A stub's service only sets an event bit, which is safe
// here; a handler the program installed in machine code runs at the host's
// next turn instead.  A second Ctrl-C while the first is still pending
// ends the run.
void on_interrupt(int signal) {
  if ((pending_events & EV_BREAK) || break_for_handler || stop_signal) return on_stop(signal);
  break_key = 1;
  pending_events = uint8_t(pending_events | EV_HOST);
  Regs r;
  if (serve_stub(get_vector(0x1B), r)) return;
  break_for_handler = 1;
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(signal, &sa, nullptr);
}

}  // namespace

void install_host_signals() {
  handle(SIGINT, on_interrupt);
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) handle(signal, on_stop);
}

void deliver_host_signals() {
  if (break_key) {
    break_key = 0;
    host_key(0);
  }
  if (!break_for_handler) return;
  break_for_handler = 0;
  Regs r;
  call_interrupt(0x1B, r);
}

}  // namespace qel
