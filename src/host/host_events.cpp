#include "host/host_events.h"

#include <algorithm>
#include <csignal>
#include <ctime>

#include "host/display.h"
#include "host/host_clock.h"
#include "host/host_input.h"
#include "host/host_signals.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "pc/bios_data.h"
#include "pc/cpu.h"

namespace qel {

namespace {

constexpr long kPollPeriodNs = 10'000'000;  // 100 times a second
constexpr int kMaxTicksAtOnce = 18;         // after a long statement, a second's ticks are run, not more

timer_t poll_timer;
uint64_t ticks_seen;
uint64_t last_host_turn_ns;
uint32_t statements_to_count = 1;  // statements until the next batch is counted
unsigned batches_since_look;

void on_poll_timer(int) { pending_events = uint8_t(pending_events | EV_HOST); }

uint64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// The display's turn: at most 100 times a second, and the period counts
// from the end of the last turn, so a display slower to draw than the
// period (a software renderer on a loaded machine) still leaves the
// program its time between turns.
void display_turn() {
  if (now_ns() - last_host_turn_ns < uint64_t(kPollPeriodNs)) return;
  display().refresh();
  display().pump(0);
  last_host_turn_ns = now_ns();
}

// Between slices of machine code: the host's turn as at a statement
// marker, but ticks and keys only while the code has interrupts enabled.
// (The fuzzing build counts a slice against its budget of instructions.)
void machine_code_turn(bool interrupts_enabled) {
  charge_budget(20000);  // a slice is far more than an instruction
  end_run_if_stopped();  // even code that keeps interrupts off can be stopped
  if (interrupts_enabled && (pending_events & EV_HOST)) host_poll();
}

}  // namespace

void host_events_start() {
  cpu_host_turn = machine_code_turn;
  ticks_seen = clock_run_ticks();
  input_script_step();  // the script starts with the run
  if (clock_counts_statements()) {
    statements_to_count = clock_statement_batch();
    pending_events = uint8_t(pending_events | EV_HOST);
    return;
  }
  struct sigaction sa = {};
  sa.sa_handler = on_poll_timer;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGRTMIN, &sa, nullptr);
  sigevent ev = {};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGRTMIN;
  if (timer_create(CLOCK_MONOTONIC, &ev, &poll_timer) != 0) return;
  itimerspec period = {{0, kPollPeriodNs}, {0, kPollPeriodNs}};
  timer_settime(poll_timer, 0, &period, nullptr);
}

void host_poll() {
  end_run_if_stopped();
  deliver_host_signals();
  host_check_close();  // at once: a close during a child program stops its parent too
  if (clock_counts_statements()) {
    if (--statements_to_count) return;
    statements_to_count = clock_statement_batch();
    clock_statements(statements_to_count);
    host_clock_ticks();
    if (++batches_since_look < 16) return;
    batches_since_look = 0;
  } else {
    pending_events = uint8_t(pending_events & ~EV_HOST);
    host_clock_ticks();
  }
  display_turn();
  host_check_close();
}

void host_idle(int max_ms) {
  end_run_if_stopped();
  display().refresh();
  display().pump(max_ms < 0 ? 0 : max_ms);
  deliver_host_signals();
  host_check_close();
  end_run_if_stopped();
}

void host_clock_ticks() {
  uint64_t now = clock_run_ticks();
  if (now == ticks_seen) return;
  bios_update_ticks();
  if (now - ticks_seen > kMaxTicksAtOnce) ticks_seen = now - kMaxTicksAtOnce;
  while (ticks_seen < now) {
    ticks_seen++;
    cpu_hardware_interrupt(0x1C);
  }
  input_script_step();
}

void host_time_slice() {
  constexpr int kLongestSliceMs = 10;
  if (clock_is_virtual()) clock_advance(1);
  else host_idle(std::min(clock_ms_to_next_tick(), kLongestSliceMs));
  host_clock_ticks();
}

void wait_next_tick(bool stop_on_break) {
  end_run_if_stopped();
  if (clock_is_virtual()) {
    clock_advance(1);
  } else {
    uint32_t start = bios_ticks();
    while (bios_ticks() == start) {
      if (stop_on_break && (pending_events & EV_BREAK)) return;
      host_idle(bios_ms_to_next_tick());
    }
  }
  host_clock_ticks();
}

}  // namespace qel
