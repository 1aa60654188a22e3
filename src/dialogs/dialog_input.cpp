#include "dialogs/dialog_input.h"

#include "machine/hooks.h"
#include "machine/machine.h"
#include "pc/bios_data.h"
#include "pc/bios_keyboard.h"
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

namespace {
void tick(bool stop_on_break) {
  if (host_hooks.wait_tick) host_hooks.wait_tick(stop_on_break);
}
}  // namespace

void wait_one_tick() { tick(true); }

// A break pressed meanwhile is taken at the next statement, once the
// dialog has closed.
void wait_for_user() {
  check_end_of_input();
  tick(false);
}

void wait_buttons_released() {
  while (read_pointer().buttons) wait_for_user();
}

void wait_ticks(int n) {
  for (int i = 0; i < n; i++) wait_for_user();
}

void set_drag_pointer(bool dragging) { (void)dragging; }

}  // namespace qel
