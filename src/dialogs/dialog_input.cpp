/*
 * Polls the mouse and the BIOS keyboard for modal dialogs and passes the time between polls. Mouse
 * readings arrive in the shared mouse_state, which ReadMouse refreshes, so left_click judges the
 * last reading and takes none itself. The waits give up the time slice on each pass.
 */
#include "dialogs/dialog_input.h"

#include "pc/bios_data.h"
#include "pc/bios_keyboard.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "machine/machine.h"
#include "screen/mouse.h"

namespace qel {

namespace {

constexpr uint16_t kZeroFlag = 0x40;

uint16_t keyboard(uint16_t function, uint16_t* flags = nullptr) {
  Regs r;
  r.ax = function;
  call_interrupt(0x16, r);
  if (flags) *flags = r.flags;
  return r.ax;
}

void wait_for_buttons_up() {
  for (;;) {
    ReadMouse();
    if (!mouse_state.mouseButtons) return;
    dialog_idle();
  }
}

}  // namespace

void begin_dialog_input() {
  ShowPointer();
  // Setting the head of the BIOS key ring to its tail empties it without reading the keys.
  poke16(kBiosDataSeg, kBdaKeyHead, peek16(kBiosDataSeg, kBdaKeyTail));
  wait_for_buttons_up();
}

bool poll_dialog_input(uint16_t* key) {
  ShowPointer();  // drawing in the dialog hid it
  ReadMouse();
  uint16_t flags;
  keyboard(0x0100, &flags);
  // Function 01h just looks and sets the zero flag when no key waits; function 00h, which would
  // block on an empty buffer, is called once a key is known to be there.
  if (flags & kZeroFlag) return false;
  *key = keyboard(0x0000);
  return true;
}

void dialog_idle() {
  if (keyboard_input_over()) {
    keyboard(0x0000);  // no key will come: the wait ends the run
    return;
  }
  Regs r;
  r.ax = 0x1680;
  call_interrupt(0x2F, r);
}

void end_dialog_input() {
  wait_for_buttons_up();
  HidePointer();
}

bool left_click() { return mouse_state.mouseButtons == 1; }

PointerSample read_pointer() {
  ShowPointer();
  ReadMouse();
  return PointerSample{mouse_state.mouseX, mouse_state.mouseY, mouse_state.mouseButtons, mouse_state.shiftState};
}

PointerSample read_mouse_as_program() {
  ReadMouse();
  return PointerSample{mouse_state.mouseX, mouse_state.mouseY, mouse_state.mouseButtons, mouse_state.shiftState};
}

void wait_buttons_released() { wait_for_buttons_up(); }

namespace {
uint32_t tick_count() {
  bios_update_ticks();
  return peek32(kBiosDataSeg, kBdaTicks);
}

void give_up_time_slice() {
  Regs r;
  r.ax = 0x1680;
  call_interrupt(0x2F, r);
}
}  // namespace

void wait_ticks(int n) {
  for (uint32_t last = tick_count(); n > 0; dialog_idle()) {
    uint32_t now = tick_count();
    // Counts changes seen, not ticks elapsed: a jump from 100 to 103 between two looks lowers n by
    // one. With n at 0 or below the loop ends at once.
    if (now != last) last = now, n--;
  }
}

void wait_next_tick_or_break() {
  for (uint32_t start = tick_count(); tick_count() == start && !(pending_events & EV_BREAK);) give_up_time_slice();
}

void set_drag_pointer(bool dragging) { SetPointerForm(dragging ? kFormFlatHand : kFormArrow); }

}  // namespace qel
