// Opcodes between reals and strings: STR$ forms, VAL, the length of a
// leading number, and the conversion settings.
#include <string_view>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "numbers/number_text.h"
#include "values/string_heap.h"

namespace qel {

namespace {

constexpr int32_t kMaxStrWidth = 200;

// The text of a consumed string value, which is then released.
ParsedNumber parse_string_value(FarPtr owner) {
  ParsedNumber n;
  {
    StringBytes text(owner);
    n = parse_number(text.view());
  }
  ReleaseTemp(owner);
  return n;
}

}  // namespace

void op_str_real() {
  char text[kFormatRealMax];
  size_t n = FormatReal(slot_bits(slot()), text);
  set_slot_far(slot(), new_temp_string(std::string_view(text, n)));
}

void op_str_real_width() {
  int32_t width = pop_int();
  if (width > kMaxStrWidth) width = kMaxStrWidth;
  std::string text = right_justify(format_real(slot_bits(slot())), width);
  set_slot_far(slot(), new_temp_string(text));
}

void op_str_real_fixed() {
  int32_t decimals = pop_int();
  int32_t width = pop_int();
  set_slot_far(slot(), new_temp_string(FormatRealFixed(slot_bits(slot()), width, decimals)));
}

void op_set_digits() { set_significant_digits(pop_int()); }
void op_set_decimal_comma() { set_decimal_comma(pop_int()); }

void op_val() { set_slot_bits(slot(), parse_string_value(slot_far(slot())).real); }
void op_num_prefix_len() { set_slot_int(slot(), int32_t(parse_string_value(slot_far(slot())).length)); }

}  // namespace qel
