// Opcodes that raise errors on request.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"

namespace qel {

void op_error() { raise(int8_t(pop_int())); }

}  // namespace qel
