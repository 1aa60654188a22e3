#include "pc/bios_data.h"

#include <sys/time.h>
#include <time.h>

#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

namespace {

long last_day;

class LocalTime : public TickSource {
 public:
  void now(uint32_t* ticks, long* day) override { local_time_ticks(ticks, day); }
};
LocalTime local_time;
TickSource* source = &local_time;

void read_clock() {
  uint32_t ticks;
  source->now(&ticks, &last_day);
  poke32(kBiosDataSeg, kBdaTicks, ticks);
}

}  // namespace

void local_time_ticks(uint32_t* ticks, long* day) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_t now = tv.tv_sec;
  tm local{};
  localtime_r(&now, &local);
  uint64_t usec = (uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec)) * 1000000 +
                  uint64_t(tv.tv_usec);
  *ticks = uint32_t(usec * 1193180 / 65536 / 1000000);
  if (*ticks >= kTicksPerDay) *ticks = kTicksPerDay - 1;
  *day = long(local.tm_year) * 400 + local.tm_yday;
}

void set_tick_source(TickSource* s) {
  source = s ? s : &local_time;
  read_clock();
}

void bios_data_init() {
  fill_block(kBiosDataSeg, 0, 0, 0x100);
  poke16(kBiosDataSeg, kBdaEquipment, 0x0021);  // colour 80 x 25, no diskettes beyond A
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
  read_clock();
}

void bios_update_ticks() {
  uint32_t ticks;
  long day;
  source->now(&ticks, &day);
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
