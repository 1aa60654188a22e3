// The run time's side of the mouse: what it last read from the mouse
// driver (interrupt 33h), whether the program wants the pointer and
// whether it is on the screen, and the pointer forms.
//
// Anything that reads or writes screen memory hides the pointer first
// (HidePointer, screen/pointer.h: a flag test once it is hidden); it comes
// back only at the next ReadMouse (a mouse opcode, an event poll, a
// dialog), so a program that draws without reading the mouse shows no
// pointer.
#pragma once

#include <cstdint>

#include "pc/memory.h"
#include "screen/pointer.h"

namespace qel {

struct MouseState {
  uint16_t mouseInstalled = 0;  // FFFFh when the last reset found a mouse
  uint8_t pointerEnabled = 0;   // the program wants the pointer visible (pointerShown: it is on the screen)
  int16_t mouseX = 0, mouseY = 0;  // at the last read, in screen pixels (driver units in text modes)
  uint16_t mouseButtons = 0;    // bit 0 left, 1 right, 2 middle
  uint16_t shiftState = 0;      // the BIOS keyboard flags at the last read
  FarPtr userFormAddress = 0;   // a program's form record, for the next form change only
};
extern MouseState mouse_state;

// A pointer form: hot spot, then 16 shape words (1 where the pointer
// covers the screen) and 16 colour words, row 0 first, bit 15 leftmost.
// A program's form record has the same 68-byte layout.
struct PointerForm {
  int16_t hot_x, hot_y;
  uint16_t shape[16];
  uint16_t colour[16];
};
constexpr int kPointerFormCount = 8;
extern const PointerForm kPointerForms[kPointerFormCount];
constexpr int kFormArrow = 0, kFormFlatHand = 4;

// Resets the driver and fits its range to the screen (at start-up and
// every mode change); the pointer is wanted but stays hidden.  In a
// graphics mode the form is then the arrow.
void InitMouse();
// Shows the pointer if the program wants it, then reads position, buttons
// and the keyboard flags.
void ReadMouse();
// Text modes: the attribute masks from k's low 16 bits.  Graphics modes:
// the form at userFormAddress when its segment is not 0, else form k AND 7.
void SetPointerForm(int32_t k);

}  // namespace qel
