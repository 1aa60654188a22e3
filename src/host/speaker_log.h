// QEL_SPEAKER_LOG=FILE: every change of what the PC speaker sounds is
// written to FILE as a line "TICK on HZ DIVISOR" or "TICK off", TICK the
// timer ticks since the run started (so on the virtual clock the log is
// the same every run).
#pragma once

namespace qel {

void speaker_log_start();
void speaker_log_close();

}  // namespace qel
