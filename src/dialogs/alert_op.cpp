// AlertOp: the alert box for programs.
#include <string>

#include "dialogs/alert_box.h"
#include "dialogs/string_operands.h"
#include "machine/machine.h"

namespace qel {

// Arguments come off the stack last first: button labels, default button, text, icon. Both strings
// are taken before the box opens; the answer is pushed.
void op_AlertOp() {
  FarPtr buttons_owner = pop_far();
  int default_button = pop_int();
  FarPtr text_owner = pop_far();
  int icon = pop_int();
  std::string buttons = take_zero_terminated(buttons_owner), text = take_zero_terminated(text_owner);
  push_int(ShowAlert(icon, text, default_button, buttons));
}

}  // namespace qel
