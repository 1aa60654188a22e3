// The PC speaker: channel 2 of the programmable interval timer (data port
// 42h, command port 43h, input clock 1193180 Hz) and the system control
// port 61h (bit 0 gates channel 2, bit 1 lets its output reach the
// speaker).  A program, or the run time's sound opcodes, programs the
// ports; the window back-end's audio reads speaker_tone_hz().
#pragma once

#include <cstdint>

namespace qel {

constexpr uint32_t kPitClock = 1193180;

// Registers ports 42h, 43h and 61h; the speaker starts silent.
void speaker_init();

// The frequency the speaker sounds now, 0 when silent: channel 2 in a
// square-wave or rate mode, gated and connected by port 61h.  Safe to call
// from the audio thread.
uint32_t speaker_tone_hz();

// Calls `callback` once, the next time the speaker starts to sound (the
// window opens the host's audio only for a program that makes a sound).
void on_first_sound(void (*callback)());

// Channel 2's reload value (1 to 65536) and mode, for tests and the audio.
uint32_t pit2_reload();
uint8_t pit2_mode();

// Called whenever what the speaker sounds changes: the new frequency (0
// when it falls silent) and channel 2's reload value.
using SpeakerListener = void (*)(uint32_t hz, uint32_t reload);
void set_speaker_listener(SpeakerListener listener);

// Clears bits 0 and 1 of port 61h: the speaker falls silent (the end of
// the process, whatever the program left it doing).
void speaker_off();

}  // namespace qel
