// The question a break asks: "Stop ?" with the answers "OK" and "Cont"
// (run_time_hooks.ask_stop, an alert box of dialogs/).
#pragma once

namespace qel {

// True when the user answers "OK".
bool ask_stop_question();

}  // namespace qel
