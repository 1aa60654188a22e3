#include "screen/output.h"

#include <cstring>

#include "host/display.h"
#include "machine/dispatch.h"
#include "machine/run_time_state.h"
#include "screen/screen_state.h"
#include "system/channels.h"
#include "system/device_ports.h"

namespace qel {

int16_t outputChannel = kChannelScreen;
uint16_t printColumn = 0;
KEPT_WITH_THE_RUN(outputChannel);
KEPT_WITH_THE_RUN(printColumn);

void OutputChars(const uint8_t* chars, size_t count) {
  switch (outputChannel) {
    case kChannelScreen:
    case kChannelScreenRaw:
      screen.controlLimit = outputChannel == kChannelScreen ? 32 : 0;
      display().screen_output(chars, count);
      if (screen.textMode) write_text_screen(chars, count);
      else write_graphics_screen(chars, count);
      break;
    case kChannelMono: write_mono_display(chars, count); break;
    default:
      if (outputChannel > 0) write_file_channel(outputChannel, chars, count);
      else if (outputChannel <= kDeviceLpt1 && outputChannel >= kDeviceCom4) write_port_device(outputChannel, chars, count);
      else not_built("output to this channel");
  }
}

void OutputCString(const char* text) { OutputChars(reinterpret_cast<const uint8_t*>(text), std::strlen(text)); }

}  // namespace qel
