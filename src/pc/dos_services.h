// Interrupt 21h of the stand-in DOS.  Functions are added as the run time
// comes to need them; an unknown function returns with carry set and
// AX = 1 (invalid function), as DOS does.
#pragma once

#include "pc/interrupts.h"

namespace qel {

void dos_services_init();

// Handler for one function number (AH) of interrupt 21h.
void set_dos_function(uint8_t ah, Service s);

}  // namespace qel
