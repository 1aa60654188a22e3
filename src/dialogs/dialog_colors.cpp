#include "dialogs/dialog_colors.h"

#include "machine/machine.h"

namespace qel {

// 813: i, a, b.  An entry beyond the table (a negative i included) changes nothing.
void op_SetDialogColor() {
  int32_t b = pop_int(), a = pop_int();
  uint32_t i = uint32_t(pop_int());
  if (i < screen.dialogColors.size()) screen.dialogColors[i] = uint16_t((a & 0xFF) | (b & 0xFF) << 8);
}

}  // namespace qel
