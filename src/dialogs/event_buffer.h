// The event buffer that PollEvent fills, and the ring of rectangles that
// wait to be repainted by the program.
#pragma once

#include <cstdint>

#include "dialogs/boxes.h"

namespace qel {

// Event words.
constexpr int kEventWords = 15;
constexpr int kEvValue = 0, kEvKind = 1, kEvMouseX = 2, kEvMouseY = 3, kEvButtons = 4, kEvKey = 5,
              kEvMouseKeys = 6, kEvParam1 = 7, kEvParam2 = 8, kEvWindow = 9;
// Event kinds (word 1).
enum EventKind : uint16_t {
  kEventNone = 0, kEventKey = 1, kEventClick = 2, kEventWork = 3, kEventClose = 4, kEventGadgetA = 5,
  kEventGadgetB = 6, kEventUp = 7, kEventDown = 8, kEventLeft = 9, kEventRight = 10, kEventPageUp = 11,
  kEventPageDown = 12, kEventPageLeft = 13, kEventPageRight = 14, kEventVThumb = 15, kEventHThumb = 16,
  kEventMove = 17, kEventSize = 18, kEventInfo = 19, kEventMenu = 20, kEventRedraw = 21,
};

extern uint16_t event[kEventWords];
void clear_event();

// Up to eight rectangles; adding to a full ring drops the oldest.
void queue_redraw(const Box& area);
bool take_redraw(Box* area);
void flush_redraws();

}  // namespace qel
