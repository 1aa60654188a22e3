/*
 * Holds the event words and a first-in, first-out ring of eight areas to repaint; empty areas are
 * not queued.
 */
#include "dialogs/event_buffer.h"

#include <algorithm>

namespace qel {

uint16_t event[kEventWords];

void clear_event() { std::fill(event, event + kEventWords, uint16_t(0)); }

namespace {
constexpr int kRing = 8;
Box ring[kRing];
int oldest, queued;
}  // namespace

void queue_redraw(const Box& area) {
  if (area.empty()) return;
  if (queued == kRing) {
    oldest = (oldest + 1) % kRing;
    queued--;
  }
  // With oldest 6 and three queued, the new area goes to slot (6 + 3) % 8 = 1.
  ring[(oldest + queued) % kRing] = area;
  queued++;
}

bool take_redraw(Box* area) {
  if (!queued) return false;
  *area = ring[oldest];
  oldest = (oldest + 1) % kRing;
  queued--;
  return true;
}

void flush_redraws() { oldest = queued = 0; }

}  // namespace qel
