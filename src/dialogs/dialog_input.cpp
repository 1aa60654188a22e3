#include "dialogs/dialog_input.h"

#include "machine/hooks.h"
#include "machine/machine.h"
#include "pc/bios_data.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/mouse_hardware.h"

namespace qel {

// TEMPORARY until the mouse driver lands: the hardware's state as it is.
PointerSample read_pointer() {
  const MouseHardware& m = mouse_hardware();
  PointerSample s;
  s.x = m.x;
  s.y = m.y;
  s.buttons = m.buttons;
  s.keys = peek16(kBiosDataSeg, kBdaKeyboardFlags);
  return s;
}

void wait_one_tick() {
  if (host_hooks.wait_tick) host_hooks.wait_tick(true);
}

void wait_buttons_released() {
  while (read_pointer().buttons && !(pending_events & EV_BREAK)) wait_one_tick();
}

void wait_ticks(int n) {
  for (int i = 0; i < n && !(pending_events & EV_BREAK); i++) wait_one_tick();
}

void set_drag_pointer(bool dragging) { (void)dragging; }

}  // namespace qel
