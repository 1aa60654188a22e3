// The key opcodes and the key helpers over interrupt 16h.
#include "system/keyboard.h"

#include "host/display.h"
#include "machine/machine.h"
#include "pc/interrupts.h"

namespace qel {

uint16_t wait_key() {
  display().flush();  // what the program printed is seen before it waits
  Regs r;
  r.ax = 0x0000;
  call_interrupt(0x16, r);
  return r.ax;
}

bool poll_key(uint16_t* key) {
  constexpr uint16_t kZeroFlag = 0x40;
  Regs r;
  r.ax = 0x0100;
  call_interrupt(0x16, r);
  if (r.flags & kZeroFlag) return false;
  *key = wait_key();
  return true;
}

// 945: → integer key code.
void op_wait_key_code() { push_int(wait_key()); }

// 946: → integer: 0 if no key is waiting, else its key code.
void op_poll_key_code() {
  uint16_t key = 0;
  poll_key(&key);
  push_int(key);
}

}  // namespace qel
