// Clearing all variables before a run: what CLEAR resets reaches into
// values, channels, handlers, matrices and windows, so it lives here, above
// them all.
#pragma once

namespace qel {

// Resets every variable of the program: run before every run and by CLEAR.
void clear_variables();

}  // namespace qel
