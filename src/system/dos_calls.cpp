/*
 * Fills the registers for DOS interrupt 21h and hands back what the call leaves in them, so the
 * caller can test carry.
 */
#include "system/dos_calls.h"

namespace qel {

Regs dos_call(uint16_t ax, FarPtr name) {
  Regs r;
  r.ax = ax;
  r.ds = far_seg(name);
  r.dx = far_off(name);
  call_interrupt(0x21, r);
  return r;
}

Regs dos_find_first(FarPtr pattern, uint16_t attribute) {
  Regs r;
  r.ax = 0x4E00;
  r.cx = attribute;
  r.ds = far_seg(pattern);
  r.dx = far_off(pattern);
  call_interrupt(0x21, r);
  return r;
}

FarPtr dos_get_dta() {
  // Function 2Fh answers in ES:BX.
  Regs r = dos_call(0x2F00);
  return far_ptr(r.es, r.bx);
}

}  // namespace qel
