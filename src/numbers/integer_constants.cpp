// Opcodes that push integer constants (hot handlers).
#include "machine/dispatch.h"
#include "machine/machine.h"
#include "numbers/integer_steps.h"

namespace qel {

// From their steps (numbers/integer_steps.h).
STEP_HANDLER(op_push_int, Op::OP_PUSH_INT)
STEP_HANDLER(op_push_word, Op::OP_PUSH_WORD)
STEP_HANDLER(op_push_0, Op::OP_PUSH_0)
STEP_HANDLER(op_push_1, Op::OP_PUSH_1)
STEP_HANDLER(op_push_2, Op::OP_PUSH_2)
STEP_HANDLER(op_push_3, Op::OP_PUSH_3)
STEP_HANDLER(op_push_4, Op::OP_PUSH_4)
STEP_HANDLER(op_push_5, Op::OP_PUSH_5)
STEP_HANDLER(op_push_6, Op::OP_PUSH_6)
STEP_HANDLER(op_push_7, Op::OP_PUSH_7)
STEP_HANDLER(op_push_8, Op::OP_PUSH_8)
STEP_HANDLER(op_push_m1, Op::OP_PUSH_M1)
STEP_HANDLER(op_push_m2, Op::OP_PUSH_M2)
STEP_HANDLER(op_push_m3, Op::OP_PUSH_M3)
STEP_HANDLER(op_push_m4, Op::OP_PUSH_M4)

}  // namespace qel
