// String operands of the dialog opcodes, read as the zero-terminated texts
// the dialogs take.
#pragma once

#include <string>

#include "pc/memory.h"

namespace qel {

// The string up to its first NUL; a temporary operand is released.
std::string take_zero_terminated(FarPtr owner);

}  // namespace qel
