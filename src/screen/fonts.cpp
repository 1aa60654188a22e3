#include "screen/fonts.h"

#include "machine/far_memory.h"
#include "machine/machine.h"
#include "screen/screen_state.h"

namespace qel {

void SelectFont() {
  if (screen.userFontHeight) {
    screen.fontPointer = screen.userFont;
    screen.fontHeight = screen.userFontHeight;
    return;
  }
  int want = 0;  // 0: 8 x 8, 1: 8 x 14, 2: 8 x 16
  if (screen.adapter == kAdapterEgaVga) {
    int h = screen.requestedFontHeight;
    if (h >= 1 && h <= 8) want = 0;
    else if (h >= 9 && h <= 14) want = 1;
    else want = screen.screenHeight < 350 ? 0 : screen.screenHeight < 480 ? 1 : 2;
  }
  while (want > 0 && !screen.fontTable[want]) want--;
  static const uint16_t kHeights[3] = {8, 14, 16};
  screen.fontPointer = screen.fontTable[want];
  screen.fontHeight = kHeights[want];
}

void op_SetTextStyle() { screen.textStyle = uint16_t(pop_int()); }

void op_UnloadFont() {
  if (screen.userFontBlock) far_release(screen.userFontBlock);
  screen.userFontBlock = 0;
  screen.userFont = 0;
  screen.userFontHeight = 0;
  SelectFont();
}

}  // namespace qel
