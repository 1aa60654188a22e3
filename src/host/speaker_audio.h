// The PC speaker's sound on the host: a square wave at the frequency the
// speaker sounds (pc/speaker.h), through SDL2 audio while the window
// back-end runs.  Other back-ends are silent.
#pragma once

#include <cstdint>

namespace qel {

// A square wave that keeps its phase across buffers and frequency changes.
struct SquareWave {
  double phase = 0;  // 0..1 within the current period
  // Fills `count` samples at `rate` samples a second; 0 Hz is silence.
  void fill(int16_t* out, int count, int rate, uint32_t hz, int16_t amplitude);
};

// Starts the speaker's audio through SDL (its audio subsystem started here);
// false when there is no audio device, which is said once on standard
// error.  What the audio library and ALSA print while they look for a
// device is kept off the terminal.
bool speaker_audio_open();
void speaker_audio_close();

}  // namespace qel
