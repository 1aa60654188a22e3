#include "startup/child_program.h"

#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "startup/start_up.h"

namespace qel {

namespace {

// The parent's state, given back however the child ends.  A break that
// came while the child ran stays pending, and the host gets its turn at
// the parent's next statement (a window closed meanwhile ends it too).
struct ParentAside {
  RunTimeState state = keep_run_time_aside();
  uint8_t events = pending_events;
  ~ParentAside() {
    state.restore();
    pending_events = uint8_t(events | (pending_events & EV_BREAK) | EV_HOST);
  }
};

}  // namespace

uint16_t run_child_program(const ChildProgram& child) {
  ParentAside parent;
  start_run_time_afresh();
  return exit_word(0, run_time_main(child.host_path));
}

}  // namespace qel
