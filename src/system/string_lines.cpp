// String arrays written to and read from the selected channel as lines.
#include <algorithm>
#include <string>

#include "machine/errors.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "screen/output.h"
#include "system/channel_output.h"
#include "system/channels.h"
#include "system/line_input.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {

namespace {

constexpr size_t kKeyboardLineMax = 255;

// array, count → : the descriptor and how many of its elements take part.
FarPtr string_array_operands(uint32_t* count) {
  int32_t wanted = pop_int();
  const uint8_t* ref = slot();
  FarPtr d = array_ref_descriptor(ref);
  if (array_ref_type(ref) != kStringArray) raise(kErrArrayType);
  if (array_dimensions(d) != 1) raise(kErrStringArrayDimensions);
  *count = wanted <= 0 ? 0 : std::min<uint32_t>(uint32_t(wanted), array_elements_held(d, kStringArray));
  return d;
}

}  // namespace

// 929: array, count → ; each element, then CR LF.
void op_write_string_lines() {
  uint32_t count;
  FarPtr d = string_array_operands(&count);
  drop_slots();
  for (uint32_t e = 0; e < count; e++) {
    end_run_if_stopped();  // thousands of long lines take a while
    StringBytes text(element_address(d, kStringArray, e));
    OutputChars(text.data(), text.size());
    OutputChars(reinterpret_cast<const uint8_t*>("\r\n"), 2);
  }
}

// 930: array, count → lines read; the end of a file ends the reading.
void op_read_string_lines() {
  uint32_t count;
  FarPtr d = string_array_operands(&count);
  int32_t lines = 0;
  end_allowed = 1;
  try {
    for (uint32_t e = 0; e < count; e++) {
      end_run_if_stopped();
      std::string line;
      if (screen_input(outputChannel)) line = edit_line(kKeyboardLineMax, "");
      else if (!read_channel_line(outputChannel, &line)) break;
      AssignString(element_address(d, kStringArray, e), new_temp_string(line));
      lines++;
    }
  } catch (...) {
    end_allowed = 0;
    throw;
  }
  end_allowed = 0;
  set_slot_int(slot(), lines);
}

}  // namespace qel
