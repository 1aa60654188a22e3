// The motherboard's ports besides the speaker's: the interrupt controllers
// (20h/21h, A0h/A1h), the keyboard controller (60h/64h), the clock's
// registers (70h/71h, on the DOS clock) and the interval timer's channels
// 0 and 1 (40h, 41h).  Writes are accepted as the chips take them; none
// reaches the host.  Every port nobody decodes reads FFh (pc/ports.h).
#pragma once

namespace qel {

void system_ports_init();

}  // namespace qel
