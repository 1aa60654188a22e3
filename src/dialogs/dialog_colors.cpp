#include "dialogs/dialog_colors.h"

#include <algorithm>

#include "machine/machine.h"

namespace qel {

namespace {
constexpr DialogColor kDefaults[kDialogColors] = {
    {0x00, 0x07}, {0x00, 0x07}, {0x07, 0x38}, {0x38, 0x07}, {0x3F, 0x00},
    {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x07},
};
}  // namespace

DialogColor dialog_colors[kDialogColors] = {
    kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4],
    kDefaults[5], kDefaults[6], kDefaults[7], kDefaults[8],
};

void reset_dialog_colors() { std::copy(kDefaults, kDefaults + 8, dialog_colors); }

// 813: i, a, b.  An entry beyond the table (a negative i included) changes nothing.
void op_SetDialogColor() {
  int32_t b = pop_int(), a = pop_int();
  uint32_t i = uint32_t(pop_int());
  if (i < kDialogColors) dialog_colors[i] = DialogColor{uint8_t(a), uint8_t(b)};
}

}  // namespace qel
