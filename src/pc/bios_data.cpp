#include "pc/bios_data.h"

#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

namespace {

int64_t last_day;

// Ticks since midnight at `us` on the clock, and its day.
uint32_t ticks_at(int64_t us, int64_t* day) {
  *day = us / kMicrosPerDay - (us % kMicrosPerDay < 0);
  int64_t in_day = us - *day * kMicrosPerDay;
  int64_t ticks = in_day * 1193180 / (int64_t(65536) * 1000000);
  return uint32_t(ticks < kTicksPerDay ? ticks : kTicksPerDay - 1);
}

void read_clock() { poke32(kBiosDataSeg, kBdaTicks, ticks_at(pc_clock_us(), &last_day)); }

}  // namespace

void bios_clock_was_set() { read_clock(); }

void set_tick_source(TimeSource* s) {
  set_time_source(s);
  read_clock();
}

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
  pc_clock_reset();
  read_clock();
}

// A day that has passed sets the flag; a clock set back a day does not.
void bios_update_ticks() {
  int64_t day;
  uint32_t ticks = ticks_at(pc_clock_us(), &day);
  if (day > last_day) poke8(kBiosDataSeg, kBdaMidnight, 1);
  last_day = day;
  poke32(kBiosDataSeg, kBdaTicks, ticks);
}

int bios_ms_to_next_tick() {
  int64_t us = pc_clock_us(), day;
  uint32_t ticks = ticks_at(us, &day);
  int64_t next = day * kMicrosPerDay + (int64_t(ticks + 1) * 65536 * 1000000 + 1193179) / 1193180;
  return int((next - us + 999) / 1000);
}

uint32_t bios_ticks() {
  bios_update_ticks();
  return peek32(kBiosDataSeg, kBdaTicks);
}

}  // namespace qel
