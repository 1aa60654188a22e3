/*
 * Turns port writes into a tone frequency. Commands and data bytes fill in ch2, port 61h holds the
 * gate bits, and each change that can affect the sound goes through update_tone, which stores the
 * frequency and tells the listener. The count a program reads back is not stepped but worked out
 * from the time since the last load. Only the frequency is atomic; the other state has no locking.
 */
#include "pc/speaker.h"

#include <atomic>
#include <chrono>

#include "pc/ports.h"

namespace qel {

namespace {

struct Channel2 {
  uint32_t reload = 65536;
  uint8_t mode = 3;
  uint8_t access = 3;       // 1 low byte, 2 high byte, 3 low then high
  bool high_next = false;   // the low/high flip-flop
  uint8_t low_written = 0;
  bool latched = false;
  uint16_t latch = 0;
  bool latch_high_next = false;
  std::chrono::steady_clock::time_point loaded;
};

Channel2 ch2;
uint8_t port61 = 0;
bool refresh_toggle = false;
std::atomic<uint32_t> tone{0};
SpeakerListener listener;

void (*first_sound)() = nullptr;

void update_tone() {
  bool sounding = (port61 & 3) == 3 && (ch2.mode == 2 || ch2.mode == 3);
  // The reload value is 1 to 65536, so the division is defined: 1193 gives 1000 Hz and 65536 gives
  // 18.
  uint32_t hz = sounding ? kPitClock / ch2.reload : 0;
  if (tone.exchange(hz, std::memory_order_relaxed) != hz && listener) listener(hz, ch2.reload);
  if (sounding && first_sound) {
    void (*call)() = first_sound;
    // Cleared before the call, so the callback runs once even if it causes another update, and may
    // register a new one.
    first_sound = nullptr;
    call();
  }
}

// The counter as it stands now, from the time since it was loaded.
uint16_t current_count() {
  auto elapsed = std::chrono::steady_clock::now() - ch2.loaded;
  uint64_t clocks = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) * kPitClock /
                    1000000000;
  uint64_t step = ch2.mode == 3 ? 2 : 1;  // a square wave counts down by two
  return uint16_t(ch2.reload - (clocks * step) % ch2.reload);
}

void load(uint16_t value) {
  // A written 0 means 65536, the longest period, which 16 bits cannot hold.
  ch2.reload = value == 0 ? 65536 : value;
  ch2.loaded = std::chrono::steady_clock::now();
  update_tone();
}

void write_data(uint16_t, uint8_t v) {
  switch (ch2.access) {
    case 1: load(v); break;
    case 2: load(uint16_t(v << 8)); break;
    default:
      // The first byte is only held, so the tone does not jump halfway through: A9h then 04h loads
      // 04A9h, which is 1193.
      if (!ch2.high_next) ch2.low_written = v;
      else load(uint16_t(v << 8 | ch2.low_written));
      ch2.high_next = !ch2.high_next;
  }
}

uint8_t read_data(uint16_t) {
  uint16_t count = ch2.latched ? ch2.latch : current_count();
  if (ch2.access == 1) return ch2.latched = false, uint8_t(count);
  if (ch2.access == 2) return ch2.latched = false, uint8_t(count >> 8);
  bool high = ch2.latch_high_next;
  ch2.latch_high_next = !high;
  // A latched count stays frozen until its high byte is read, so both halves belong to the same
  // moment.
  if (high) ch2.latched = false;
  return high ? uint8_t(count >> 8) : uint8_t(count);
}

// Only channel 2 is kept; commands for channels 0 and 1 are taken and ignored.
void write_command(uint16_t, uint8_t v) {
  if ((v >> 6) != 2) return;
  uint8_t access = v >> 4 & 3;
  if (access == 0) {  // latch the count for reading
    ch2.latch = current_count();
    ch2.latched = true;
    ch2.latch_high_next = false;
    return;
  }
  // B6h, for example, selects channel 2, low then high byte, mode 3.
  ch2.access = access;
  ch2.mode = uint8_t(v >> 1 & 7);
  if (ch2.mode > 5) ch2.mode = uint8_t(ch2.mode - 4);  // modes 6 and 7 are 2 and 3
  ch2.high_next = false;
  update_tone();
}

// Bit 4 toggles with the memory refresh, bit 5 is channel 2's output.
uint8_t read_61(uint16_t) {
  refresh_toggle = !refresh_toggle;
  bool out2 = (port61 & 1) && current_count() > ch2.reload / 2;
  return uint8_t((port61 & 0x0F) | (refresh_toggle ? 0x10 : 0) | (out2 ? 0x20 : 0));
}

void write_61(uint16_t, uint8_t v) {
  port61 = v;
  update_tone();
}

}  // namespace

void speaker_init() {
  ch2 = Channel2{};
  ch2.loaded = std::chrono::steady_clock::now();
  port61 = 0;
  update_tone();
  register_port(0x42, read_data, write_data);
  register_port(0x43, nullptr, write_command);
  register_port(0x61, read_61, write_61);
}

void set_speaker_listener(SpeakerListener l) { listener = l; }

// Going through write_61 updates the tone and the listener as well.
void speaker_off() { write_61(0x61, uint8_t(port61 & ~3)); }

uint32_t speaker_tone_hz() { return tone.load(std::memory_order_relaxed); }
void on_first_sound(void (*callback)()) { first_sound = callback; }
uint32_t pit2_reload() { return ch2.reload; }
uint8_t pit2_mode() { return ch2.mode; }

}  // namespace qel
