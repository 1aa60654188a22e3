// AlertOp: the alert box for programs.
#include <string>

#include "dialogs/alert_box.h"
#include "machine/machine.h"
#include "screen/screen_state.h"
#include "values/string_heap.h"

namespace qel {

namespace {

// A string as the zero-terminated text the box reads: up to its first NUL.
std::string zero_terminated(FarPtr owner) {
  StringBytes bytes(owner);
  std::string_view v = bytes.view();
  return std::string(v.substr(0, v.find('\0')));
}

}  // namespace

void op_AlertOp() {
  FarPtr buttons_owner = pop_far();
  int default_button = pop_int();
  FarPtr text_owner = pop_far();
  int icon = pop_int();
  std::string text = zero_terminated(text_owner), buttons = zero_terminated(buttons_owner);
  ReleaseTemp(buttons_owner);
  ReleaseTemp(text_owner);
  push_int(ShowAlert(icon, text, default_button, buttons));
}

}  // namespace qel
