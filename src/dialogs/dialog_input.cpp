#include "dialogs/dialog_input.h"

#include "pc/bios_data.h"
#include "pc/bios_keyboard.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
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
  poke16(kBiosDataSeg, kBdaKeyHead, peek16(kBiosDataSeg, kBdaKeyTail));
  wait_for_buttons_up();
}

bool poll_dialog_input(uint16_t* key) {
  ShowPointer();  // drawing in the dialog hid it
  ReadMouse();
  uint16_t flags;
  keyboard(0x0100, &flags);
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

}  // namespace qel
