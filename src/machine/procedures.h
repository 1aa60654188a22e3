// Calls and returns: shared by the call opcodes, the error trap, the
// break and event handlers and the statement hook.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace qel {


// Enters the procedure whose entry point is `entry` with `args` arguments
// given: pushes a return frame to ret_seg:ret_off and the callee's local
// storage, and continues at the entry point.  42 or 43 when the callee
// declares another number of parameters, 99 when the control stack comes
// within 2000 bytes of the processor stack.
void enter_procedure(FarPtr entry, int args, uint16_t ret_seg, uint16_t ret_off);

// The entry point of procedure or function `offset` in table M, T or U;
// 0 when it is not defined.
FarPtr entry_point(int table, uint16_t offset);

// Where the machine's own code sequences are (in the data segment).
FarPtr builtin_code(int word_index);
constexpr int kBuiltinLeaveWithError = 0;  // return address of the error trap's handler
constexpr int kBuiltinResumeHook = 1;      // return address of the statement-hook procedure
constexpr int kBuiltinEventReturn = 3;     // return address of an event procedure (OP_ON_EVENT)
void write_builtin_code();

}  // namespace qel
