#include "host/speaker_audio.h"

#include "pc/speaker.h"

#if QEL_HAVE_SDL2
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "host/sdl_library.h"
#endif

namespace qel {

void SquareWave::fill(int16_t* out, int count, int rate, uint32_t hz, int16_t amplitude) {
  // Above half the sample rate a tone cannot be played; it is silence, as
  // the speaker's cone could not follow it either.
  if (hz == 0 || hz * 2 >= uint32_t(rate)) {
    for (int i = 0; i < count; i++) out[i] = 0;
    return;
  }
  double step = double(hz) / rate;
  for (int i = 0; i < count; i++) {
    out[i] = phase < 0.5 ? amplitude : int16_t(-amplitude);
    phase += step;
    if (phase >= 1) phase -= 1;
  }
}

#if QEL_HAVE_SDL2

namespace {

const SdlLibrary* sdl;
SDL_AudioDeviceID device;
SquareWave wave;
int sample_rate;

void fill_audio(void*, Uint8* stream, int bytes) {
  wave.fill(reinterpret_cast<int16_t*>(stream), bytes / 2, sample_rate, speaker_tone_hz(), 4000);
}

// Standard error goes to /dev/null while it lives.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2), close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) dup2(saved_, 2), close(saved_);
  }

 private:
  int saved_;
};

bool open_device() {
  QuietStandardError quiet;
  if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // about 12 ms: a tone starts and stops with its tick
  want.callback = fill_audio;
  device = sdl->OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device) return false;
  sample_rate = have.freq;
  sdl->PauseAudioDevice(device, 0);
  return true;
}

}  // namespace

bool speaker_audio_open() {
  sdl = sdl_library();
  if (!sdl) return false;
  if (open_device()) return true;
  std::fprintf(stderr, "qelrun: no audio device; the PC speaker is silent\n");
  return false;
}

void speaker_audio_close() {
  if (device) sdl->CloseAudioDevice(device);
  device = 0;
}

#else

bool speaker_audio_open() { return false; }
void speaker_audio_close() {}

#endif

}  // namespace qel
