// Waits and sounds measured in changes of the BIOS tick count (about 18.2
// a second): the host sleeps until each next tick rather than spinning.
#include "machine/hooks.h"
#include "machine/machine.h"
#include "pc/bios_data.h"
#include "pc/layout.h"
#include "pc/ports.h"
#include "pc/speaker.h"

namespace qel {

namespace {

// n + 1 changes of the tick count's low word, one when n is negative.
int changes_for(int32_t n) {
  int16_t count = int16_t(n);
  return count < 0 ? 1 : count + 1;
}

// Waits for `changes` changes of the tick count; a pending break ends the
// wait at once when stop_on_break (the break itself is left for the next
// statement marker).
void wait_tick_changes(int changes, bool stop_on_break) {
  for (int i = 0; i < changes; i++) {
    uint16_t seen = peek16(kBiosDataSeg, kBdaTicks);
    do {
      if (stop_on_break && (pending_events & EV_BREAK)) return;
      if (host_hooks.wait_tick) host_hooks.wait_tick(stop_on_break);
      else bios_update_ticks();  // no host: the PC's own clock, watched
    } while (peek16(kBiosDataSeg, kBdaTicks) == seen);
  }
}

}  // namespace

// 835: ticks → .
void op_wait_ticks() { wait_tick_changes(changes_for(pop_int()), true); }

// 836: frequency, duration → ; a square wave for the whole duration, which
// no break shortens; below 20 Hz nothing sounds and nothing waits.
void op_sound() {
  int32_t duration = pop_int();
  int16_t hz = int16_t(pop_int());
  if (hz < 20) return;
  uint16_t divisor = uint16_t(kPitClock / uint16_t(hz));
  port_out(0x43, 0xB6);
  port_out(0x42, uint8_t(divisor));
  port_out(0x42, uint8_t(divisor >> 8));
  port_out(0x61, uint8_t(port_in(0x61) | 3));
  wait_tick_changes(changes_for(duration), false);
  port_out(0x61, uint8_t(port_in(0x61) & ~3));
}

}  // namespace qel
