/*
 * Routes printed bytes by the current value of outputChannel, so callers need not know whether a
 * screen, a file or a port receives them. The text helper and the forced screen write both go
 * through the same switch.
 */
#include "system/channel_output.h"

#include <cstring>

#include "machine/dispatch.h"
#include "screen/output.h"
#include "system/channels.h"
#include "system/device_ports.h"

namespace qel {

void OutputChars(const uint8_t* chars, size_t count) {
  switch (outputChannel) {
    case kChannelScreen: return write_screen(chars, count, false);
    case kChannelScreenRaw: return write_screen(chars, count, true);
    case kChannelMono: return write_mono_display(chars, count);
    default:
      // Positive values are stream entries. Port codes count downwards, from kDeviceLpt1 (-3) to
      // kDeviceCom4 (-10), so the first code is the upper bound.
      if (outputChannel > 0) write_file_channel(outputChannel, chars, count);
      else if (outputChannel <= kDeviceLpt1 && outputChannel >= kDeviceCom4) write_port_device(outputChannel, chars, count);
      else not_built("output to this channel");
  }
}

void OutputCString(const char* text) { OutputChars(reinterpret_cast<const uint8_t*>(text), std::strlen(text)); }

void PrintToScreen(const uint8_t* chars, size_t count) {
  int16_t saved = outputChannel;
  outputChannel = kChannelScreen;
  OutputChars(chars, count);
  outputChannel = saved;
}

}  // namespace qel
