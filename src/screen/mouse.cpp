/*
 * Drives the mouse through interrupt 33h and keeps the last reading in mouse_state. InitMouse
 * comes first, since showing, reading and shaping the pointer depend on the mouseInstalled it
 * sets. Horizontal positions are doubled on the way to the driver and halved on the way back in
 * the 320-pixel modes, so callers see only screen pixels.
 */
#include "screen/mouse.h"

#include "machine/data_segment.h"
#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "screen/screen_state.h"

namespace qel {

MouseState mouse_state;
bool pointerShown = false;

namespace {

constexpr uint8_t kIret = 0xCF;

// ES is the data segment in every call, though only function 9 needs it, to find the masks at
// ES:DX.
Regs mouse_call(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = function;
  r.bx = bx, r.cx = cx, r.dx = dx;
  r.es = kDataSeg;
  call_interrupt(0x33, r);
  return r;
}

// The 320-pixel modes have the driver count x in half pixels.
bool x_doubled() { return screen.mode == 4 || screen.mode == 5 || screen.mode == 0x0D || screen.mode == 0x13; }

// A vector with segment 0, or one leading straight to an IRET, means nobody answers the interrupt.
bool driver_present() {
  FarPtr v = get_vector(0x33);
  return far_seg(v) != 0 && peek8(v) != kIret;
}

}  // namespace

void InitMouse() {
  if (driver_present()) {
    mouse_state.mouseInstalled = mouse_call(0x00).ax;
    if (mouse_state.mouseInstalled && !screen.textMode) {
      int k = x_doubled() ? 2 : 1;
      // In a 320-pixel mode a right edge of 319 is passed as 638.
      mouse_call(0x07, 0, uint16_t(screen.screenRect.x1 * k), uint16_t(screen.screenRect.x2 * k));
      mouse_call(0x08, 0, uint16_t(screen.screenRect.y1), uint16_t(screen.screenRect.y2));
    }
  }
  mouse_state.pointerEnabled = 0xFF;
  pointerShown = false;
}

void show_pointer_now() {
  if (!mouse_state.mouseInstalled) return;
  mouse_call(0x01);
  pointerShown = true;
}

void hide_pointer_now() {
  mouse_call(0x02);
  pointerShown = false;
}

void ReadMouse() {
  if (mouse_state.pointerEnabled) ShowPointer();
  if (!mouse_state.mouseInstalled) {
    mouse_state.mouseX = mouse_state.mouseY = 0;
    mouse_state.mouseButtons = 0;
  } else {
    Regs r = mouse_call(0x03);
    mouse_state.mouseX = int16_t(x_doubled() ? r.cx >> 1 : r.cx);
    mouse_state.mouseY = int16_t(r.dx);
    mouse_state.mouseButtons = r.bx;
  }
  mouse_state.shiftState = peek16(kBiosDataSeg, kBdaKeyboardFlags);
}

void SetPointerForm(int32_t k) {
  if (!mouse_state.mouseInstalled) return;
  if (screen.textMode) {
    // The driver ANDs the cell under the pointer with CX, then XORs it with DX. For k = 77FFh
    // these are FFFFh and 7700h: the character stays and attribute 07h turns into 70h.
    mouse_call(0x0A, 0, uint16_t((k & 0xFF) << 8 | 0xFF), uint16_t(k & 0xFF00));
    return;
  }
  FarPtr user = mouse_state.userFormAddress;
  // The mask keeps the index inside the table, even for a negative k.
  PointerForm form = kPointerForms[k & (kPointerFormCount - 1)];
  if (far_seg(user) != 0) {
    // A program's record, read word by word as the PC would (offsets wrap).
    uint16_t seg = far_seg(user), off = far_off(user);
    form.hot_x = int16_t(peek16(seg, off));
    form.hot_y = int16_t(peek16(seg, uint16_t(off + 2)));
    for (int i = 0; i < 16; i++) {
      form.shape[i] = peek16(seg, uint16_t(off + 4 + 2 * i));
      form.colour[i] = peek16(seg, uint16_t(off + 36 + 2 * i));
    }
  }
  // The AND mask comes first, the XOR mask 32 bytes later. Shape bits are inverted so that the
  // shape is blacked out before its colour bits go in.
  for (int i = 0; i < 16; i++) {
    poke16(kDataSeg, uint16_t(kDsPointerMasks + 2 * i), uint16_t(~form.shape[i]));
    poke16(kDataSeg, uint16_t(kDsPointerMasks + 32 + 2 * i), form.colour[i]);
  }
  mouse_call(0x09, uint16_t(form.hot_x), uint16_t(form.hot_y), kDsPointerMasks);
}

}  // namespace qel
