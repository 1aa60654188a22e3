#include "machine/events.h"

#include "machine/errors.h"
#include "machine/machine.h"

namespace qel {

void request_break() { pending_events = uint8_t(pending_events | EV_BREAK); }

void process_events() {
  if (pending_events & EV_BREAK) {
    pending_events = uint8_t(pending_events & ~EV_BREAK);
    // Without a break procedure or the break question a break stops the run.
    raise(kErrStopped);
  }
}

}  // namespace qel
