// The key opcodes and the key helpers over interrupt 16h.
#include "system/keyboard.h"

#include <string>

#include "machine/hooks.h"
#include "machine/machine.h"
#include "pc/interrupts.h"
#include "values/string_heap.h"

namespace qel {

uint16_t wait_key() {
  flush_host_output();  // what the program printed is seen before it waits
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

// 560: n → string: waits for n keys (low 8 bits of n) or a break; the text
// ends at the first key without a character.
void op_read_keys() {
  int n = uint8_t(slot_int(slot()));
  std::string text;
  bool ended = false;
  for (int i = 0; i < n && !(pending_events & EV_BREAK); i++) {
    uint8_t c = uint8_t(wait_key());
    if (c == 0) ended = true;
    if (!ended) text += char(c);
  }
  set_slot_far(slot(), new_temp_string(text));
}

// 608: → string: empty with no key waiting; a key without a character
// gives a zero and its scan code.
void op_poll_key_str() {
  uint16_t key;
  std::string text;
  if (poll_key(&key)) {
    text += char(key & 0xFF);
    if ((key & 0xFF) == 0) text += char(key >> 8);
  }
  push_far(new_temp_string(text));
}

}  // namespace qel
