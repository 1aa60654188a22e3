/*
 * Supplies the passage of time in ticks, either computed from the host's monotonic clock or
 * counted from the program's own progress. The environment is read once, on first use, and that
 * result holds for the whole run. Batches reported to clock_statements feed both the virtual
 * counter and the speed limit, while clock_advance adds the ticks of waits; VirtualTime turns the
 * same counter into a time of day.
 */
#include "host/host_clock.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "pc/bios_data.h"

namespace qel {

namespace {

struct ClockSettings {
  bool virtual_clock = false;
  uint32_t start = 0;         // QEL_CLOCK_START, ticks after midnight
  uint64_t speed = 0;         // QEL_SPEED, statements a second; 0: unlimited
};

const ClockSettings& settings() {
  static const ClockSettings s = [] {
    ClockSettings c;
    const char* mode = std::getenv("QEL_CLOCK");
    c.virtual_clock = mode && std::strcmp(mode, "virtual") == 0;
    if (const char* v = std::getenv("QEL_CLOCK_START")) c.start = uint32_t(std::strtoul(v, nullptr, 10) % kTicksPerDay);
    if (const char* v = std::getenv("QEL_SPEED")) c.speed = std::strtoull(v, nullptr, 10);
    return c;
  }();
  return s;
}

uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

const uint64_t run_start_ns = monotonic_ns();

uint64_t virtual_ticks;         // ticks the virtual clock has moved on
uint32_t statements_this_tick;
uint64_t statements_run;        // for the speed limit
uint64_t throttle_start_ns;

// Whole ticks only: 54925 microseconds still give 0, 54926 give 1.
uint64_t ns_to_ticks(uint64_t ns) { return ns / 1000 * 1193180 / 65536 / 1000000; }

}  // namespace

bool clock_is_virtual() { return settings().virtual_clock; }
bool clock_counts_statements() { return settings().virtual_clock || settings().speed != 0; }

namespace {
// The virtual clock as the PC reads it: the ticks from midnight of its
// first day, each read back as the first microsecond of the tick.
class VirtualTime : public TimeSource {
 public:
  int64_t local_us() override {
    uint64_t ticks = settings().start + virtual_ticks;
    uint64_t day = ticks / kTicksPerDay, in_day = ticks % kTicksPerDay;
    // The division rounds up so that the time converts back to the same tick: tick 1 becomes 54926
    // microseconds, where 54925 would still fall in tick 0.
    return (kVirtualFirstDay + int64_t(day)) * kMicrosPerDay + int64_t((in_day * 65536 * 1000000 + 1193179) / 1193180);
  }
};
VirtualTime virtual_tick_source;
}  // namespace

TimeSource* clock_tick_source() { return settings().virtual_clock ? &virtual_tick_source : nullptr; }

uint64_t clock_run_ticks() {
  return settings().virtual_clock ? virtual_ticks : ns_to_ticks(monotonic_ns() - run_start_ns);
}

int clock_ms_to_next_tick() {
  if (settings().virtual_clock) return 0;
  uint64_t elapsed = monotonic_ns() - run_start_ns;
  uint64_t next = ns_to_ticks(elapsed) + 1;
  // The first nanosecond of tick `next`, rounded up to whole milliseconds.
  uint64_t at = uint64_t((static_cast<unsigned __int128>(next) * 65536 * 1000000000 + 1193179) / 1193180);
  return at > elapsed ? int((at - elapsed + 999999) / 1000000) : 0;
}

// Takes the largest listed size that fits in a millisecond's statements: a speed of 30000 allows
// 30 and gets 25, and no limit gets 200.
uint32_t clock_statement_batch() {
  static const uint32_t batch = [] {
    uint64_t per_ms = settings().speed ? settings().speed / 1000 : kStatementsPerTick;
    uint32_t b = 1;
    for (uint32_t d : {2u, 4u, 5u, 8u, 10u, 20u, 25u, 40u, 50u, 100u, 125u, 200u})
      if (d <= per_ms) b = d;
    return b;
  }();
  return batch;
}

void clock_statements(uint32_t count) {
  const ClockSettings& s = settings();
  // A call adds at most one tick, so count must not exceed kStatementsPerTick; what is left over
  // carries into the next tick.
  if (s.virtual_clock && (statements_this_tick += count) >= kStatementsPerTick) {
    statements_this_tick -= kStatementsPerTick;
    virtual_ticks++;
  }
  if (!s.speed) return;
  if (statements_run == 0) throttle_start_ns = monotonic_ns();
  statements_run += count;
  // Measured from the first batch, not the last, so a sleep that overran is made up by shorter
  // ones later.
  uint64_t due = throttle_start_ns + statements_run * 1000000000 / s.speed;
  uint64_t now = monotonic_ns();
  if (now >= due) return;
  timespec gap{time_t((due - now) / 1000000000), long((due - now) % 1000000000)};
  // A signal cuts the sleep short; nanosleep leaves the remainder in gap, so the loop resumes it.
  while (nanosleep(&gap, &gap) != 0 && errno == EINTR) {
  }
}

void clock_advance(uint64_t ticks) {
  if (!settings().virtual_clock) return;
  virtual_ticks += ticks;
}

}  // namespace qel
