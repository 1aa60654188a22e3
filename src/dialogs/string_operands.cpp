/*
 * Copies an operand's text out before releasing the operand, so the result does not depend on it.
 */
#include "dialogs/string_operands.h"

#include "values/string_heap.h"

namespace qel {

std::string take_zero_terminated(FarPtr owner) {
  std::string text;
  {
    // The inner block ends this object before ReleaseTemp().
    StringBytes bytes(owner);
    std::string_view v = bytes.view();
    text.assign(v.substr(0, v.find('\0')));
  }
  ReleaseTemp(owner);
  return text;
}

}  // namespace qel
