#include "pc/system_ports.h"

#include <chrono>

#include "pc/bios_data.h"
#include "pc/pc_clock.h"
#include "pc/ports.h"
#include "pc/speaker.h"

namespace qel {

namespace {

uint8_t pic_mask[2];   // 21h, A1h: every interrupt line enabled
uint8_t cmos_index;
bool timer_high_next[2];
const auto timer_start = std::chrono::steady_clock::now();

// The controllers keep nothing requested or in service: interrupts are
// delivered as soon as they come, so a read of IRR or ISR gives 0.
uint8_t read_pic(uint16_t port) { return (port & 1) ? pic_mask[port >> 7] : 0; }
void write_pic(uint16_t port, uint8_t v) {
  if (port & 1) pic_mask[port >> 7] = v;  // the mask; commands (end of interrupt) need nothing
}

// No scan code waiting, input buffer empty, self test passed.
uint8_t read_kbc_status(uint16_t) { return 0x14; }
uint8_t read_kbc_data(uint16_t) { return 0; }

uint8_t bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

uint8_t read_cmos(uint16_t) {
  DosClock c = dos_clock_now();
  switch (cmos_index & 0x7F) {
    case 0x00: return bcd(c.second);
    case 0x02: return bcd(c.minute);
    case 0x04: return bcd(c.hour);
    case 0x06: return bcd(c.weekday + 1);
    case 0x07: return bcd(c.day);
    case 0x08: return bcd(c.month);
    case 0x09: return bcd(c.year % 100);
    case 0x32: return bcd(c.year / 100);
    case 0x0A: return 0x26;  // no update in progress, 32768 Hz base
    case 0x0B: return 0x02;  // BCD, 24-hour clock
    case 0x0D: return 0x80;  // the battery is good
    default: return 0;
  }
}
void write_cmos_index(uint16_t, uint8_t v) { cmos_index = v; }

// Writing a time or date register sets that field of the PC's clock.
void write_cmos(uint16_t, uint8_t v) {
  DosClock c = dos_clock_now();
  int n = (v >> 4) * 10 + (v & 15);
  switch (cmos_index & 0x7F) {
    case 0x00: pc_clock_set_time(c.hour, c.minute, n, 0); break;
    case 0x02: pc_clock_set_time(c.hour, n, c.second, 0); break;
    case 0x04: pc_clock_set_time(n, c.minute, c.second, 0); break;
    case 0x07: pc_clock_set_date(c.year, c.month, n); break;
    case 0x08: pc_clock_set_date(c.year, n, c.day); break;
    case 0x09: pc_clock_set_date(c.year / 100 * 100 + n, c.month, c.day); break;
    case 0x32: pc_clock_set_date(n * 100 + c.year % 100, c.month, c.day); break;
    default: break;
  }
  bios_clock_was_set();
}

// Channels 0 and 1 count down at the timer's clock, 65536 counts a tick;
// their count is read low byte first.  Programming them does not change
// the BIOS's tick.
uint8_t read_timer(uint16_t port) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - timer_start).count();
  uint16_t count = uint16_t(0xFFFF - uint64_t(ns) * kPitClock / 1000000000u);
  bool& high = timer_high_next[port & 1];
  high = !high;
  return high ? uint8_t(count) : uint8_t(count >> 8);
}

}  // namespace

void system_ports_init() {
  pic_mask[0] = pic_mask[1] = 0;
  cmos_index = 0;
  timer_high_next[0] = timer_high_next[1] = false;
  for (uint16_t port : {0x20, 0x21, 0xA0, 0xA1}) register_port(port, read_pic, write_pic);
  register_port(0x60, read_kbc_data, nullptr);
  register_port(0x64, read_kbc_status, nullptr);
  register_port(0x70, nullptr, write_cmos_index);
  register_port(0x71, read_cmos, write_cmos);
  register_port(0x40, read_timer, nullptr);
  register_port(0x41, read_timer, nullptr);
}

}  // namespace qel
