// The input opcodes: items and whole lines into variables.
#include <string>

#include "machine/errors.h"
#include "machine/machine.h"
#include "numbers/number_text.h"
#include "numbers/real.h"
#include "screen/output.h"
#include "system/channels.h"
#include "system/line_input.h"
#include "values/string_heap.h"

namespace qel {

namespace {

constexpr size_t kKeyboardLineMax = 255;

// The next item as a number.  One typed on the keyboard that is none
// rings the bell and is typed again on a new line; from a channel it is
// error 47.
ParsedNumber numeric_item() {
  for (;;) {
    bool keyboard = screen_input(outputChannel);
    ParsedNumber n = parse_number(next_input_item());
    if (n.length) return n;
    if (!keyboard) raise(kErrDataNotNumeric);
    bios_bell();
    clear_pending_line();
  }
}

void assign_text(FarPtr target, const std::string& text) { AssignString(target, new_temp_string(text)); }

// OP_EDIT_LINE_*: m, reference → ; the editor on the screen, with at most
// m characters (0: no edit, the empty string).
void edit_into(bool keep_text) {
  FarPtr target = pop_far();
  size_t max = uint8_t(pop_int());
  outputChannel = kChannelScreen;
  std::string initial;
  if (keep_text) initial = std::string(StringBytes(target).view().substr(0, max));
  assign_text(target, max ? edit_line(max, initial) : std::string());
}

}  // namespace

// 550: reference → .
void op_input_item_str() {
  FarPtr target = pop_far();
  assign_text(target, next_input_item());
}

// 551: → real.
void op_input_item_real() {
  ParsedNumber n = numeric_item();
  push_bits(n.is_integer ? int_to_real(n.integer) : n.real);
}

// 552: → integer; a real item is truncated toward zero (error 2 outside
// the integer range).
void op_input_item_int() {
  ParsedNumber n = numeric_item();
  push_int(n.is_integer ? n.integer : real_to_int(n.real));
}

// 996: reference → ; one whole line of the selected channel.
void op_line_input() {
  FarPtr target = pop_far();
  end_allowed = 0;
  std::string line;
  if (screen_input(outputChannel)) line = edit_line(kKeyboardLineMax, "");
  else read_channel_line(outputChannel, &line);
  assign_text(target, line);
}

// 997, 998.
void op_edit_line_new() { edit_into(false); }
void op_edit_line_var() { edit_into(true); }

}  // namespace qel
