// The clock the BIOS tick counter follows.  By default it is the host's
// local time.  QEL_CLOCK=virtual makes it a count that starts at
// QEL_CLOCK_START ticks after midnight (default 0) and moves on only with
// the program: one tick every kStatementsPerTick statements, and one tick
// for each tick the program waits for; so a run with scripted input is the
// same every time.  QEL_SPEED=N holds the program to N statements a second.
#pragma once

#include <cstdint>

#include "pc/bios_data.h"

namespace qel {

constexpr uint32_t kStatementsPerTick = 1000;
// 1193180 / 65536 ticks a second: a tick lasts 54.9254 ms.
constexpr double kTickMs = 65536.0 * 1000.0 / 1193180.0;

bool clock_is_virtual();
// True when every statement must reach the host (virtual clock or speed limit).
bool clock_counts_statements();

// What the PC's clock follows (pc/pc_clock.h): the virtual clock, or null
// for the PC's own, the host's local time.  The virtual clock's first day
// is 1 January 2000.
TimeSource* clock_tick_source();
constexpr int64_t kVirtualFirstDay = 10957;  // days from 1970-01-01 to 2000-01-01
// Ticks since the run started, never going back.
uint64_t clock_run_ticks();
// Milliseconds of host time until the tick count next changes (0 when the
// clock is virtual: there, only the program moves it).
int clock_ms_to_next_tick();

// Statements are counted in batches of this many (a divisor of
// kStatementsPerTick, so ticks fall on the same statements however the
// batches go; small enough for the speed limit to hold about every
// millisecond).
uint32_t clock_statement_batch();
// A batch of statements has run: counts it for the virtual clock and holds
// the program back to QEL_SPEED.
void clock_statements(uint32_t count);
// The program waits: the virtual clock moves on by `ticks`.
void clock_advance(uint64_t ticks);

}  // namespace qel
