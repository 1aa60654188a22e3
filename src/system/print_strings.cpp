// PRINT items of strings and of characters packed into a slot.
#include <cstring>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "screen/output.h"
#include "system/channel_output.h"
#include "values/string_heap.h"

namespace qel {

void op_PrintString() {
  FarPtr s = pop_far();
  StringBytes text(s);
  OutputChars(text.data(), text.size());
  ReleaseTemp(s);
}

// Bytes 0-1, or 0-3, of the popped slot.
void op_PrintChar2() {
  uint8_t chars[2];
  std::memcpy(chars, slot(), 2);
  drop_slots();
  OutputChars(chars, 2);
}
void op_PrintChar4() {
  uint8_t chars[4];
  std::memcpy(chars, slot(), 4);
  drop_slots();
  OutputChars(chars, 4);
}

}  // namespace qel
