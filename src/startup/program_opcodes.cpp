// Opcodes that restart the program, end it, or clear its variables.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "startup/start_up.h"
#include "values/variables.h"

namespace qel {

namespace {
constexpr int kErrNotInProcOrFor = 56;
}

// The code is linked again here, so that a link failure is an error the
// program can trap; the run itself starts afresh from the outer loop.
void op_restart() {
  if (link_program() != 0) raise(kErrLoadError);
  throw RestartProgram{};
}

void op_system() {
  release_program();
  throw BackToExitPoint{};
}

void op_clear() {
  if (M.csp != 0) raise(kErrNotInProcOrFor);
  clear_variables();
}

}  // namespace qel
