// Line input: the line editor, the pending keyboard line and the input items
// taken from it or from a channel.
#pragma once

namespace qel {

// Drops what is left of the last keyboard line.
void clear_pending_line();

}  // namespace qel
