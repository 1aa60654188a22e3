// Slots of local storage on the control stack, as the parameter and LOCAL
// opcodes build them and a return removes them.  Every slot ends with its
// tag word; the value comes first.
#pragma once

#include <cstdint>

#include "machine/control_stack.h"
#include "machine/errors.h"

namespace qel {

enum SlotTag : uint16_t {
  kTagSmallValue = 4,   // D, E or C value (2 bytes)
  kTagIntValue = 6,     // B value (4)
  kTagRealValue = 8,    // A value (8)
  kTagString = 10,      // F string pointer (4)
  kTagIntRef = 12,      // B value (4), caller's address (4)
  kTagRealRef = 14,     // A value (8), address (4)
  kTagWordRef = 16,     // D value (2), address (4)
  kTagByteRef = 18,     // E or C value (1), 1 byte not used, address (4)
  kTagStringRef = 20,   // F string pointer (4), caller's string variable (4)
  kTagArray = 22,       // array parameter, 26 bytes
};

// Removes the slot with a tag the fast path does not know (references,
// strings, arrays); 99 for a tag no slot has.
void remove_special_slot(uint16_t tag);

// Drops every record above `level` without acting on it, as the error
// trap does, except that local strings are released: their blocks would
// otherwise keep owners in the dropped part of the stack.
void discard_records_down_to(uint16_t level);

// Removes the top slot of local storage (or a FOR record) with this tag.
inline void remove_slot(uint16_t tag) {
  int size;
  int16_t t = int16_t(tag);
  if (t < 0) size = 2 - t;  // FOR record
  else if (tag <= kTagIntValue) size = tag;
  else if (tag == kTagRealValue) size = 10;
  else return remove_special_slot(tag);
  if (size > M.csp || (tag & 1)) raise(99);
  M.csp = uint16_t(M.csp - size);
}

}  // namespace qel
