// The break question, asked on the text screen and answered through the
// BIOS keyboard as the alert box answers it: Enter takes the selected
// answer (first "OK"), Esc gives "Cont", Left and Right move the selection.
#include "machine/break_question.h"

#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "screen/output.h"

namespace qel {

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27;
constexpr uint8_t kScanLeft = 0x4B, kScanRight = 0x4D;

void say(const char* text) {
  int16_t saved = outputChannel;
  outputChannel = kChannelScreen;
  OutputCString(text);
  outputChannel = saved;
}

}  // namespace

bool ask_stop_question() {
  say("Stop ? OK|Cont\r\n");
  // Keys typed before the question do not answer it.
  poke16(kBiosDataSeg, kBdaKeyHead, peek16(kBiosDataSeg, kBdaKeyTail));
  int selected = 1;
  for (;;) {
    Regs r;
    call_interrupt(0x16, r);  // AH = 0: wait for a key
    if (r.al() == kEnter) return selected == 1;
    if (r.al() == kEsc) return false;
    bool extended = r.al() == 0 || r.al() == 0xE0;
    if (extended && (r.ah() == kScanLeft || r.ah() == kScanRight)) selected = 3 - selected;
  }
}

}  // namespace qel
