// The break question, asked through the dialogs when they are there.
#include "machine/break_question.h"

#include "machine/hooks.h"

namespace qel {

bool ask_stop_question() { return run_time_hooks.ask_stop ? run_time_hooks.ask_stop() : true; }

}  // namespace qel
