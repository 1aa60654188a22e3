#include "dialogs/window_moves.h"

#include "dialogs/event_buffer.h"

namespace qel {

// TEMPORARY until bit images land: the new work area is repainted by the program.
void copy_work_pixels(const Box& from, const Box& to) {
  (void)from;
  queue_redraw(to);
}

}  // namespace qel
