#include "pc/bios_data.h"

#include "host/host_clock.h"
#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

namespace {

long last_day;

}  // namespace

void bios_data_init() {
  fill_block(kBiosDataSeg, 0, 0, 0x100);
  // Colour 80 x 25, no diskettes beyond A, four serial ports and as many
  // of the four printers as the word can count.
  poke16(kBiosDataSeg, kBdaEquipment, 0x0021 | 4 << 9 | 3 << 14);
  poke16(kBiosDataSeg, kBdaMemoryKb, 640);
  poke16(kBiosDataSeg, kBdaKeyHead, kBdaKeyBuffer);
  poke16(kBiosDataSeg, kBdaKeyTail, kBdaKeyBuffer);
  poke16(kBiosDataSeg, kBdaKeyBufStart, kBdaKeyBuffer);
  poke16(kBiosDataSeg, kBdaKeyBufEnd, kBdaKeyBufferEnd);
  poke8(kBiosDataSeg, kBdaVideoMode, 3);
  poke16(kBiosDataSeg, kBdaColumns, 80);
  poke16(kBiosDataSeg, kBdaPageSize, 4096);
  poke16(kBiosDataSeg, kBdaCursorShape, 0x0607);
  poke16(kBiosDataSeg, kBdaCrtcPort, 0x3D4);
  poke8(kBiosDataSeg, kBdaModeControl, 0x29);
  poke8(kBiosDataSeg, kBdaRowsMinus1, 24);
  poke16(kBiosDataSeg, kBdaCharHeight, 16);
  uint32_t ticks;
  clock_now(&ticks, &last_day);
  poke32(kBiosDataSeg, kBdaTicks, ticks);
}

void bios_update_ticks() {
  uint32_t ticks;
  long day;
  clock_now(&ticks, &day);
  if (day != last_day) {
    poke8(kBiosDataSeg, kBdaMidnight, 1);
    last_day = day;
  }
  poke32(kBiosDataSeg, kBdaTicks, ticks);
}

uint32_t bios_ticks() {
  bios_update_ticks();
  return peek32(kBiosDataSeg, kBdaTicks);
}

}  // namespace qel
