// The screen writers, and the output channel and print column they share
// with the channels above them (system/channel_output.h routes every
// printed character to its channel).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

// Channel codes of outputChannel below 0.
constexpr int16_t kChannelScreen = -1;     // control codes below 32 act
constexpr int16_t kChannelScreenRaw = -2;  // every code is drawn
constexpr int16_t kChannelMono = -11;

// Above 0: an open file stream (system/streams.h); below 0: a device
// (codes above and in system/channels.h).
extern int16_t outputChannel;
// Characters output on the current line of the current channel.
extern uint16_t printColumn;

// The screen channels -1 (`raw` false: codes below 32 act) and -2 (`raw`:
// every code is drawn): the host sees the characters, then the writer of
// the current mode acts on them.
void write_screen(const uint8_t* chars, size_t count, bool raw);

// Writes the cursor position to the CRT controller (text modes, screen channel).
void SyncCursor();

// The writers of text and graphics modes, and the monochrome display
// behind channel -11.
void write_text_screen(const uint8_t* chars, size_t count);
void write_graphics_screen(const uint8_t* chars, size_t count);
void write_mono_display(const uint8_t* chars, size_t count);
// WriteMono: characters at a 1-based position of the monochrome display.
void write_mono_at(int row_word, int column, const uint8_t* chars, size_t count);

// The BIOS teletype bell.
void bios_bell();

}  // namespace qel
