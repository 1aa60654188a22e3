// AlertOp: the alert box for programs.
#include <string>

#include "dialogs/alert_box.h"
#include "machine/machine.h"
#include "screen/drivers.h"
#include "screen/graphics_state.h"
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

// Dialogs draw with solid lines, replace mode, plain text, the whole screen
// as clip rectangle and a solid fill, and give the program its state back.
class NeutralDrawingState {
 public:
  NeutralDrawingState() : saved_(screen) {
    screen.writeMode = kWriteReplace;
    select_write_step();
    screen.lineStyle = 0xFFFF;
    screen.textStyle = 0;
    ResetClip();
    for (uint8_t& row : screen.fillPattern) row = 0xFF;
  }
  ~NeutralDrawingState() {
    screen.colors = saved_.colors;
    screen.writeMode = saved_.writeMode;
    select_write_step();
    screen.lineStyle = saved_.lineStyle;
    screen.textStyle = saved_.textStyle;
    screen.clipRect = saved_.clipRect;
    screen.clipRect8 = saved_.clipRect8;
    for (int i = 0; i < 8; i++) screen.fillPattern[i] = saved_.fillPattern[i];
  }

 private:
  ScreenState saved_;
};

}  // namespace

void op_AlertOp() {
  FarPtr buttons_owner = pop_far();
  int default_button = pop_int();
  FarPtr text_owner = pop_far();
  int icon = pop_int();
  std::string text = zero_terminated(text_owner), buttons = zero_terminated(buttons_owner);
  ReleaseTemp(buttons_owner);
  ReleaseTemp(text_owner);
  int result;
  {
    NeutralDrawingState neutral;
    result = ShowAlert(icon, text, default_button, buttons);
  }
  push_int(result);
}

}  // namespace qel
