// Clearing all variables before a run.
#pragma once

namespace qel {

// Resets every variable of the program: run before every run and by CLEAR.
void clear_variables();

}  // namespace qel
