// A program file of this system run by another one (DOS load and execute):
// the same run time, in the same process, on the same PC.  The parent's
// run-time state is set aside (its DOS memory stays allocated, as DOS keeps
// a waiting parent's), the child starts as a fresh run time, and the
// parent's state comes back when the child ends.
#pragma once

#include <cstdint>

#include "pc/load_and_execute.h"

namespace qel {

// Runs the child to its end; the word 4Dh reports.
uint16_t run_child_program(const ChildProgram& child);

}  // namespace qel
