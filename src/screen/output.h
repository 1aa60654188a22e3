// The one path of every printed character: OutputChars sends bytes to the
// current output channel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

// Channel codes of outputChannel below 0.
constexpr int16_t kChannelScreen = -1;     // control codes below 32 act
constexpr int16_t kChannelScreenRaw = -2;  // every code is drawn
constexpr int16_t kChannelMono = -11;

// 0 and above: an open file channel; negative: a device (codes above).
extern int16_t outputChannel;
// Characters output on the current line of the current channel.
extern uint16_t printColumn;

void OutputChars(const uint8_t* chars, size_t count);
inline void OutputChar(uint8_t c) { OutputChars(&c, 1); }
void OutputCString(const char* text);

// Writes the cursor position to the CRT controller (text modes, screen channel).
void SyncCursor();

// The screen writers behind channels -1 and -2, and the monochrome display
// behind channel -11.
void write_text_screen(const uint8_t* chars, size_t count);
void write_graphics_screen(const uint8_t* chars, size_t count);
void write_mono_display(const uint8_t* chars, size_t count);
// WriteMono: characters at a 1-based position of the monochrome display.
void write_mono_at(int row_word, int column, const uint8_t* chars, size_t count);

// The BIOS teletype bell.
void bios_bell();

}  // namespace qel
