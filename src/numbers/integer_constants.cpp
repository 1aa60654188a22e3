// Opcodes that push integer constants (hot handlers).
#include "machine/dispatch.h"
#include "machine/machine.h"

namespace qel {

HotRegs op_push_int(HotRegs r) {
  r.push_int(int32_t(r.fetch_long()));
  RETURN_NEXT(r);
}
HotRegs op_push_word(HotRegs r) {
  r.push_int(r.fetch_word());
  RETURN_NEXT(r);
}

#define PUSH_CONSTANT(name, value) \
  HotRegs name(HotRegs r) {        \
    r.push_int(value);             \
    RETURN_NEXT(r);                      \
  }
PUSH_CONSTANT(op_push_0, 0)
PUSH_CONSTANT(op_push_1, 1)
PUSH_CONSTANT(op_push_2, 2)
PUSH_CONSTANT(op_push_3, 3)
PUSH_CONSTANT(op_push_4, 4)
PUSH_CONSTANT(op_push_5, 5)
PUSH_CONSTANT(op_push_6, 6)
PUSH_CONSTANT(op_push_7, 7)
PUSH_CONSTANT(op_push_8, 8)
PUSH_CONSTANT(op_push_m1, -1)
PUSH_CONSTANT(op_push_m2, -2)
PUSH_CONSTANT(op_push_m3, -3)
PUSH_CONSTANT(op_push_m4, -4)
#undef PUSH_CONSTANT

}  // namespace qel
