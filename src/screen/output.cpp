#include "screen/output.h"

#include "machine/hooks.h"
#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"

namespace qel {

int16_t outputChannel = kChannelScreen;
uint16_t printColumn = 0;
KEPT_WITH_THE_RUN(outputChannel);
KEPT_WITH_THE_RUN(printColumn);

void write_screen(const uint8_t* chars, size_t count, bool raw) {
  screen.controlLimit = raw ? 0 : 32;
  charge_budget(count / 8);  // a long string, and the scrolls it brings, for the fuzzing build's budget
  HidePointer();
  if (host_hooks.screen_output) host_hooks.screen_output(chars, count);
  if (screen.textMode) write_text_screen(chars, count);
  else write_graphics_screen(chars, count);
}

}  // namespace qel
