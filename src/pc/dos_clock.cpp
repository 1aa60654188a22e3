// The DOS clock (2Ah-2Dh): the host's local time, moved by whatever the
// program sets; the host clock itself is never changed.
#include <sys/time.h>

#include "pc/dos_files.h"
#include "pc/dos_services.h"

namespace qel {

namespace {

int64_t offset_us;  // DOS clock minus host clock

int64_t host_now_us() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in(int month, int year) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Moves the DOS clock so that it shows `wanted` now.
void set_clock(tm wanted, int hundredths) {
  wanted.tm_isdst = -1;
  int64_t target = int64_t(mktime(&wanted)) * 1000000 + hundredths * 10000;
  offset_us = target - host_now_us();
}

tm local_now(int* hundredths) {
  int64_t us = host_now_us() + offset_us;
  time_t secs = time_t(us / 1000000);
  tm lt{};
  localtime_r(&secs, &lt);
  *hundredths = int(us % 1000000 / 10000);
  return lt;
}

void fn_get_date(Regs& r) {
  DosClock c = dos_clock_now();
  r.cx = uint16_t(c.year);
  r.dx = uint16_t(c.month << 8 | c.day);
  r.set_al(uint8_t(c.weekday));
}

// 2Bh: AL 0 when the date is valid (1980-2099), else FFh and no change.
void fn_set_date(Regs& r) {
  int year = r.cx, month = r.dx >> 8, day = r.dx & 0xFF;
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 || day > days_in(month, year)) {
    r.set_al(0xFF);
    return;
  }
  int hundredths;
  tm t = local_now(&hundredths);
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  set_clock(t, hundredths);
  r.set_al(0);
}

void fn_get_time(Regs& r) {
  DosClock c = dos_clock_now();
  r.cx = uint16_t(c.hour << 8 | c.minute);
  r.dx = uint16_t(c.second << 8 | c.hundredths);
}

// 2Dh: CH hours, CL minutes, DH seconds, DL hundredths.
void fn_set_time(Regs& r) {
  int hour = r.cx >> 8, minute = r.cx & 0xFF, second = r.dx >> 8, hundredths = r.dx & 0xFF;
  if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) {
    r.set_al(0xFF);
    return;
  }
  int ignored;
  tm t = local_now(&ignored);
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  set_clock(t, hundredths);
  r.set_al(0);
}

}  // namespace

DosClock dos_clock_now() {
  int hundredths;
  tm t = local_now(&hundredths);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday, t.tm_hour, t.tm_min, t.tm_sec, hundredths};
}

namespace {

// Days from 1 January 1970 of a date in the proleptic Gregorian calendar.
int64_t days_from_epoch(int year, int month, int day) {
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t yoe = year - era * 400;
  int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

constexpr int64_t kDays1980 = 3652;  // 1 January 1980 after 1 January 1970

}  // namespace

void read_clock_record(uint8_t record[kClockRecordSize]) {
  DosClock c = dos_clock_now();
  int64_t days = days_from_epoch(c.year, c.month, c.day) - kDays1980;
  record[0] = uint8_t(days);
  record[1] = uint8_t(days >> 8);
  record[2] = uint8_t(c.minute);
  record[3] = uint8_t(c.hour);
  record[4] = uint8_t(c.hundredths);
  record[5] = uint8_t(c.second);
}

void write_clock_record(const uint8_t record[kClockRecordSize]) {
  int minute = record[2], hour = record[3], hundredths = record[4], second = record[5];
  if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return;
  time_t day = time_t((kDays1980 + (record[0] | record[1] << 8)) * 86400);
  tm t{};
  gmtime_r(&day, &t);  // the calendar date of that day
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  set_clock(t, hundredths);
}

void dos_clock_init() {
  offset_us = 0;
  set_dos_function(0x2A, fn_get_date);
  set_dos_function(0x2B, fn_set_date);
  set_dos_function(0x2C, fn_get_time);
  set_dos_function(0x2D, fn_set_time);
}

}  // namespace qel
