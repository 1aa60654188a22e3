// The two random generators, their seeding and the millisecond clock.
#include "machine/dispatch.h"
#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "numbers/functions.h"
#include "numbers/real.h"
#include "pc/bios_data.h"
#include "pc/memory.h"

namespace qel {

namespace {

// The generator states; every run start seeds both from the clock.
uint64_t rnd_x = 0x330E;  // 48 bits
uint32_t rnd_s = 333;
KEPT_WITH_THE_RUN(rnd_x);
KEPT_WITH_THE_RUN(rnd_s);

constexpr uint64_t kMask48 = (1ull << 48) - 1;

}  // namespace

void randomize(int32_t v) {
  uint32_t seed = v != 0 ? uint32_t(v) : bios_ticks();
  rnd_x = uint64_t(seed & 0xFFFF) << 32 | uint64_t(seed >> 16) << 16;
  rnd_s = seed;
}

// X := (5DEECE66Dh * X + 11) mod 2^48; the result is X / 2^48, exact.
uint64_t next_rnd() {
  rnd_x = (0x5DEECE66Dull * rnd_x + 11) & kMask48;
  if (rnd_x == 0) return 0;
  int zeros = __builtin_clzll(rnd_x);  // 16 or more
  uint64_t m = rnd_x << (zeros - 11);
  return uint64_t(1023 - 1 - (zeros - 16)) << 52 | (m & kRealFraction);
}

// S := 1103515245 * S + 12345 mod 2^32; the high word of S scaled to the
// low word of the limit.
int32_t next_rnd_int(int32_t limit) {
  rnd_s = 1103515245u * rnd_s + 12345u;
  return int32_t(((rnd_s >> 16) * (uint32_t(limit) & 0xFFFF)) >> 16);
}

uint64_t rnd_state() { return rnd_x; }
uint32_t rnd_int_state() { return rnd_s; }

// Ticks of 5000/91 ms (18.2 a second), plus a day when the midnight flag
// is set.
int32_t timer_from_ticks(uint32_t ticks, bool midnight) {
  if (midnight) ticks += kTicksPerDay;
  return int32_t(ticks * 500 / 91 * 10);
}

// The midnight flag is read, not cleared.
int32_t timer_milliseconds() {
  uint32_t ticks = bios_ticks();
  return timer_from_ticks(ticks, peek8(0x40, kBdaMidnight) != 0);
}

void op_rnd() { push_bits(next_rnd()); }
void op_rnd_int() { set_slot_int(slot(), next_rnd_int(slot_int(slot()))); }
void op_randomize() { randomize(pop_int()); }
void op_timer() { push_int(timer_milliseconds()); }

}  // namespace qel
