#include "pc/bios_services.h"

#include "pc/bios_data.h"
#include "pc/dos_files.h"
#include "pc/interrupts.h"
#include "pc/layout.h"

namespace qel {

namespace {

uint8_t bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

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
// read the clock; 01h, 03h and 05h set nothing.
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
