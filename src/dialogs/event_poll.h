// PollEvent: what the user did since the last look, in the event buffer:
// a queued redraw first, then a key, then a click (on the menu bar, on a
// part of the current window, or elsewhere).
#pragma once

namespace qel {

void poll_event();

}  // namespace qel
