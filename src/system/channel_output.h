// The one path of every printed character: OutputChars sends bytes to the
// current output channel (outputChannel, screen/output.h): the screen
// writer, the monochrome display, a file, or a printer or serial port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel {

void OutputChars(const uint8_t* chars, size_t count);
inline void OutputChar(uint8_t c) { OutputChars(&c, 1); }
inline void OutputText(std::string_view text) {
  OutputChars(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
void OutputCString(const char* text);

// Writes to the screen channel, whichever channel is current.
void PrintToScreen(const uint8_t* chars, size_t count);

}  // namespace qel
