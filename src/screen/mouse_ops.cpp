// The mouse opcodes: position and buttons relative to the drawing origin,
// the keyboard flags of a click, the pointer form, pointer on and off.
#include "machine/machine.h"
#include "pc/bios_data.h"
#include "pc/layout.h"
#include "screen/mouse.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

void push_state() {
  ReadMouse();
  push_int(mouse_state.mouseButtons);
  push_int(mouse_state.mouseY - screen.originY);
  push_int(mouse_state.mouseX - screen.originX);
}

}  // namespace

void op_MouseX() {
  ReadMouse();
  push_int(mouse_state.mouseX - screen.originX);
}

void op_MouseY() {
  ReadMouse();
  push_int(mouse_state.mouseY - screen.originY);
}

void op_MouseButtons() {
  ReadMouse();
  push_int(mouse_state.mouseButtons);
}

void op_MouseState() { push_state(); }

void op_MouseStateKeys() {
  push_int(peek16(kBiosDataSeg, kBdaKeyboardFlags));
  push_state();
}

// A value whose high word is 0 names a built-in form; any other is the far address
// of a form record, used for this change only.
void op_SetMouseForm() {
  int32_t v = pop_int();
  mouse_state.userFormAddress = FarPtr(v);
  SetPointerForm(v);
  mouse_state.userFormAddress = 0;
}

void op_MouseOn() {
  mouse_state.pointerEnabled = 0xFF;
  ShowPointer();
}

void op_MouseOff() {
  mouse_state.pointerEnabled = 0;
  HidePointer();
}

}  // namespace qel
