// The host's side of the run time (machine/hooks.h): the display back-end
// QEL_DISPLAY chooses, its keys and the clock for the PC, the host's
// signals and polling, and the screen files written at the end.
#pragma once

#include "machine/hooks.h"

namespace qel {

HostHooks make_host_hooks();

}  // namespace qel
