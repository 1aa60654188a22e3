// The stand-in PC's mouse driver, behind interrupt 33h.  It reads the host
// mouse (pc/mouse_hardware.h), keeps the position in its own units, within
// the ranges a program sets, and draws its pointer into video memory
// (pc/mouse_pointer.h) while its show counter is 0.
//
// Units: graphics modes count pixels, with x doubled in the 320-pixel
// modes (0..639); text modes count 8 units a character cell in both
// directions.  The host pointer is absolute: wherever it moves, the
// position follows; a position a program sets (function 4) holds until
// the host pointer moves again.
//
// Functions: 0 reset (AX FFFFh with a mouse, 0 without; BX buttons),
// 1 show and 2 hide (the counter), 3 position and buttons, 4 set the
// position, 5 and 6 press and release counts, 7 and 8 ranges,
// 9 graphics pointer (BX, CX hot spot; ES:DX screen and cursor masks),
// 0Ah text pointer (BX 0: CX screen mask, DX cursor mask), 0Bh motion
// counters.  Others do nothing.
//
// QEL_MOUSE=none installs no driver: vector 33h points at an IRET.
#pragma once

namespace qel {

// At power-on, after the vectors: installs the driver unless QEL_MOUSE=none.
void mouse_driver_init();

}  // namespace qel
