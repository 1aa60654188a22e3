/*
 * Hooks interrupt 2Fh and, for AX 1680h, runs the registered idle handler, if there is one, before
 * answering.
 */
#include "pc/multiplex.h"

#include "pc/interrupts.h"

namespace qel {

namespace {

void (*idle_handler)() = nullptr;

void int2f(Regs& r) {
  if (r.ax != 0x1680) return;
  if (idle_handler) idle_handler();
  r.set_al(0);
}

}  // namespace

void multiplex_init() { set_service(0x2F, int2f); }
void set_idle_handler(void (*handler)()) { idle_handler = handler; }

}  // namespace qel
