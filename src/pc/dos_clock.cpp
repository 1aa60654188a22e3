// The DOS clock (2Ah-2Dh) over the PC's clock (pc/pc_clock.h): setting the
// date or the time moves the process's clock, never the host's.
#include "pc/bios_data.h"
#include "pc/dos_files.h"
#include "pc/dos_services.h"
#include "pc/pc_clock.h"

namespace qel {

namespace {

void fn_get_date(Regs& r) {
  DosClock c = dos_clock_now();
  r.cx = uint16_t(c.year);
  r.dx = uint16_t(c.month << 8 | c.day);
  r.set_al(uint8_t(c.weekday));
}

// 2Bh: AL 0 when the date is valid (1980-2099), else FFh and no change.
void fn_set_date(Regs& r) {
  r.set_al(pc_clock_set_date(r.cx, r.dx >> 8, r.dx & 0xFF) ? 0 : 0xFF);
  bios_clock_was_set();
}

void fn_get_time(Regs& r) {
  DosClock c = dos_clock_now();
  r.cx = uint16_t(c.hour << 8 | c.minute);
  r.dx = uint16_t(c.second << 8 | c.hundredths);
}

// 2Dh: CH hours, CL minutes, DH seconds, DL hundredths.
void fn_set_time(Regs& r) {
  r.set_al(pc_clock_set_time(r.cx >> 8, r.cx & 0xFF, r.dx >> 8, r.dx & 0xFF) ? 0 : 0xFF);
  bios_clock_was_set();
}

}  // namespace

void read_clock_record(uint8_t record[kClockRecordSize]) {
  DosClock c = dos_clock_now();
  int64_t days = days_from_date(c.year, c.month, c.day) - days_from_date(1980, 1, 1);
  record[0] = uint8_t(days);
  record[1] = uint8_t(days >> 8);
  record[2] = uint8_t(c.minute);
  record[3] = uint8_t(c.hour);
  record[4] = uint8_t(c.hundredths);
  record[5] = uint8_t(c.second);
}

void write_clock_record(const uint8_t record[kClockRecordSize]) {
  int year, month, day;
  date_from_days(days_from_date(1980, 1, 1) + (record[0] | record[1] << 8), &year, &month, &day);
  if (pc_clock_set_date(year, month, day)) pc_clock_set_time(record[3], record[2], record[5], record[4]);
  bios_clock_was_set();
}

void dos_clock_init() {
  set_dos_function(0x2A, fn_get_date);
  set_dos_function(0x2B, fn_set_date);
  set_dos_function(0x2C, fn_get_time);
  set_dos_function(0x2D, fn_set_time);
}

}  // namespace qel
