#include "pc/bios_services.h"

#include "pc/bios_data.h"
#include "pc/pc_clock.h"
#include "pc/interrupts.h"
#include "pc/layout.h"

namespace qel {

namespace {

uint8_t bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }
int from_bcd(uint8_t v) { return (v >> 4) * 10 + (v & 15); }

void int11(Regs& r) { r.ax = peek16(kBiosDataSeg, kBdaEquipment); }
void int12(Regs& r) { r.ax = peek16(kBiosDataSeg, kBdaMemoryKb); }

void int13(Regs& r) {
  r.set_ah(0x01);  // invalid function
  r.set_carry(true);
}

void int15(Regs& r) {
  r.set_ah(0x86);  // not supported
  r.set_carry(true);
}

// 00h reads the tick count and clears the midnight flag (AL); 02h and 04h
// read the clock; 01h (the tick count), 03h and 05h (in BCD) set the PC's
// clock, the process's own.
void int1a(Regs& r) {
  DosClock c = dos_clock_now();
  switch (r.ah()) {
    case 0x00: {
      uint32_t ticks = bios_ticks();
      r.set_al(peek8(kBiosDataSeg, kBdaMidnight));
      poke8(kBiosDataSeg, kBdaMidnight, 0);
      r.cx = uint16_t(ticks >> 16);
      r.dx = uint16_t(ticks);
      break;
    }
    case 0x02:
      r.cx = uint16_t(bcd(c.hour) << 8 | bcd(c.minute));
      r.dx = uint16_t(bcd(c.second) << 8);
      r.set_carry(false);
      break;
    case 0x04:
      r.cx = uint16_t(bcd(c.year / 100) << 8 | bcd(c.year % 100));
      r.dx = uint16_t(bcd(c.month) << 8 | bcd(c.day));
      r.set_carry(false);
      break;
    case 0x01:
      pc_clock_set_ticks(uint32_t(r.cx) << 16 | r.dx);
      bios_clock_was_set();
      break;
    case 0x03:
      pc_clock_set_time(from_bcd(r.cx >> 8), from_bcd(r.cx & 0xFF), from_bcd(r.dx >> 8), 0);
      bios_clock_was_set();
      r.set_carry(false);
      break;
    case 0x05:
      pc_clock_set_date(from_bcd(r.cx >> 8) * 100 + from_bcd(r.cx & 0xFF), from_bcd(r.dx >> 8), from_bcd(r.dx & 0xFF));
      bios_clock_was_set();
      r.set_carry(false);
      break;
    default:
      break;
  }
}

}  // namespace

void bios_services_init() {
  set_service(0x11, int11);
  set_service(0x12, int12);
  set_service(0x13, int13);
  set_service(0x15, int15);
  set_service(0x1A, int1a);
}

}  // namespace qel
