// Opcodes that restart the program, end it, or clear its variables.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "startup/clear_variables.h"
#include "startup/diagnostics.h"
#include "startup/program_image.h"
#include "startup/start_up.h"
#include "values/string_heap.h"

namespace qel {

namespace {
}

// The code is linked again here, so that a link failure is an error the
// program can trap; the run itself starts afresh from the outer loop.
void op_restart() {
  end_run_if_stopped();  // a program may restart itself for ever, without a statement between
  LinkResult failure;
  if (link_program(&failure) != 0) {
    report_link_failure(failure);
    raise(kErrLoadError);
  }
  throw RestartProgram{};
}

// The program named by the string replaces the running one, which stays
// intact when the file cannot be loaded (126).
void op_run_file() {
  FarPtr owner = pop_far();
  std::string name(StringBytes(owner).view().substr(0, 200));
  ReleaseTemp(owner);
  std::string running = program_name;
  program_name = name;
  ReplaceProgram next;
  if (read_program_image(&next.image) != kLoadNone) {
    program_name = running;
    raise(kErrLoadError);
  }
  throw next;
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
