/*
 * Keeps a settable clock by adding an offset to a replaceable time source. Readers get source plus
 * offset, split into days and time of day; setters work out the wanted moment in microseconds and
 * move only the offset. Dates pass through day counts from 1970-01-01 in both directions.
 */
#include "pc/pc_clock.h"

#include <sys/time.h>
#include <time.h>

namespace qel {

namespace {

class HostLocalTime : public TimeSource {
 public:
  int64_t local_us() override { return host_local_us(); }
};
HostLocalTime host_local_time;
TimeSource* source = &host_local_time;
int64_t offset_us;  // the process's clock minus the source

// Rounds down for negative values too, given a positive b: -1 by 7 gives -1, where plain division
// gives 0. Times before 1970 so still get a time of day that is not negative.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b < 0); }

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in(int month, int year) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Moves the offset so that the clock shows `wanted` now.
void set_clock(int64_t wanted) { offset_us += wanted - pc_clock_us(); }

}  // namespace

// The civil calendar's days (after Howard Hinnant's algorithms).
int64_t days_from_date(int year, int month, int day) {
  // January and February count as the end of the year before, which puts a leap day last in its
  // year.
  int64_t y = year - (month <= 2);
  int64_t era = floor_div(y, 400);
  int64_t yoe = y - era * 400;
  // Days since 1 March: for 1 April the month term is (153 * 1 + 2) / 5 = 31, the length of March.
  int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void date_from_days(int64_t days, int* year, int* month, int* day) {
  int64_t z = days + 719468;
  int64_t era = floor_div(z, 146097);
  int64_t doe = z - era * 146097;
  // The corrections take out leap days before dividing. Day 1460 of an era is a 29 February: (1460
  // - 1) / 365 gives year 3, where 1460 / 365 would give 4.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *day = int(doy - (153 * mp + 2) / 5 + 1);
  *month = int(mp < 10 ? mp + 3 : mp - 9);
  *year = int(yoe + era * 400 + (*month <= 2));
}

int64_t host_local_us() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_t now = tv.tv_sec;
  tm t{};
  localtime_r(&now, &t);
  int64_t seconds = days_from_date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) * 86400 + t.tm_hour * 3600 +
                    t.tm_min * 60 + t.tm_sec;
  return seconds * 1000000 + tv.tv_usec;
}

// The offset stays, so a date or time set earlier still shifts the new source.
void set_time_source(TimeSource* s) { source = s ? s : &host_local_time; }

int64_t pc_clock_us() { return source->local_us() + offset_us; }
void pc_clock_reset() { offset_us = 0; }

DosClock dos_clock_now() {
  int64_t us = pc_clock_us();
  int64_t days = floor_div(us, kMicrosPerDay), in_day = us - days * kMicrosPerDay;
  DosClock c{};
  date_from_days(days, &c.year, &c.month, &c.day);
  // Adding 11 keeps the sum positive for days before 1970: day 0 gives 4, and day -1 gives 10 % 7
  // = 3, a Wednesday.
  c.weekday = int((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  c.hour = int(in_day / 3600000000);
  c.minute = int(in_day / 60000000 % 60);
  c.second = int(in_day / 1000000 % 60);
  c.hundredths = int(in_day / 10000 % 100);
  return c;
}

bool pc_clock_set_date(int year, int month, int day) {
  // The month is checked before days_in uses it as an index.
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 || day > days_in(month, year)) return false;
  int64_t us = pc_clock_us();
  set_clock(days_from_date(year, month, day) * kMicrosPerDay + (us - floor_div(us, kMicrosPerDay) * kMicrosPerDay));
  return true;
}

bool pc_clock_set_time(int hour, int minute, int second, int hundredths) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || hundredths < 0 ||
      hundredths > 99)
    return false;
  int64_t day_start = floor_div(pc_clock_us(), kMicrosPerDay) * kMicrosPerDay;
  set_clock(day_start + ((int64_t(hour) * 60 + minute) * 60 + second) * 1000000 + int64_t(hundredths) * 10000);
  return true;
}

// Rounds up, as a tick starts between two microseconds: tick 1 falls at 54925.49 and is set as
// 54926.
void pc_clock_set_ticks(uint32_t ticks) {
  int64_t day_start = floor_div(pc_clock_us(), kMicrosPerDay) * kMicrosPerDay;
  // The first microsecond of that tick, so that the count reads it back.
  set_clock(day_start + (int64_t(ticks) * 65536 * 1000000 + 1193179) / 1193180);
}

}  // namespace qel
