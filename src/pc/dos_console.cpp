/*
 * Hands output to an optional listener, then to the screen through interrupt 10h.
 */
#include "pc/dos_console.h"

#include "pc/interrupts.h"

namespace qel {

namespace {
ConsoleListener listener;
}  // namespace

void set_console_listener(ConsoleListener l) { listener = l; }

void console_write(const uint8_t* chars, size_t count) {
  if (listener) listener(chars, count);
  for (size_t i = 0; i < count; i++) {
    // Fresh registers for each character, so no service result carries over.
    Regs r;
    r.ax = uint16_t(0x0E00 | chars[i]);
    r.bx = 0x0007;
    call_interrupt(0x10, r);
  }
}

}  // namespace qel
