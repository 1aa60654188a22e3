/*
 * Defines the two hook tables, whose pointers all start null.
 */
#include "machine/hooks.h"

namespace qel {

HostHooks host_hooks;
RunTimeHooks run_time_hooks;

}  // namespace qel
