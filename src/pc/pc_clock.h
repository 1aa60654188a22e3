// The stand-in PC's clock, the process's own: local time from a source the
// host may set, plus an offset that programs move when they set the date
// or the time (DOS 2Bh and 2Dh, interrupt 1Ah, the real-time clock's
// registers).  The host's own clock is never set.  The BIOS tick count,
// DOS's date and time and the real-time clock all read this one clock, so
// TIMER and the random seeds see the time a program set; each run starts
// from the source's time again.
#pragma once

#include <cstdint>

namespace qel {

constexpr int64_t kMicrosPerDay = 86400LL * 1000000;

// Where local time comes from: microseconds since 1970-01-01 00:00 local
// time.  The PC's own source is the host's local time.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual int64_t local_us() = 0;
};
// Null puts the PC's own source back.
void set_time_source(TimeSource* source);
// The host's local time, as the PC's own source reads it.
int64_t host_local_us();

// The process's clock now; its offset from the source is 0 at boot.
int64_t pc_clock_us();
void pc_clock_reset();

// The clock as a calendar date and time of day.
struct DosClock {
  int year, month, day, weekday, hour, minute, second, hundredths;  // weekday 0 = Sunday
};
DosClock dos_clock_now();
// False, changing nothing, for a date outside 1980-2099 or one that does
// not exist, or a time that does not.
bool pc_clock_set_date(int year, int month, int day);
bool pc_clock_set_time(int hour, int minute, int second, int hundredths);
// Today's time of day given as timer ticks since midnight (interrupt 1Ah 01h).
void pc_clock_set_ticks(uint32_t ticks);

// Days since 1970-01-01 of a date, and back.
int64_t days_from_date(int year, int month, int day);
void date_from_days(int64_t days, int* year, int* month, int* day);

}  // namespace qel
