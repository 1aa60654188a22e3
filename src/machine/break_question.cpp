// The break question: the run time's own alert box with the answers "OK"
// (selected first) and "Cont".
#include "machine/break_question.h"

#include "dialogs/alert_box.h"

namespace qel {

bool ask_stop_question() { return ShowRuntimeAlert(kAlertQuestion, "Stop ?", 1, "OK|Cont") == 1; }

}  // namespace qel
