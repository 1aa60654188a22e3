// The host side of the keyboard, mouse and speaker: BIOS key codes, the
// terminal key decoder, the input script's format, the speaker's ports and
// sound, the mouse hardware state, and the screenshot's pixel aspect.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_clock.h"
#include "host/host_events.h"
#include "host/input_script.h"
#include "host/key_codes.h"
#include "host/key_decoder.h"
#include "host/screen_files.h"
#include "host/speaker_audio.h"
#include "machine/machine.h"
#include "pc/bios_data.h"
#include "pc/mouse_hardware.h"
#include "pc/pc_boot.h"
#include "pc/ports.h"
#include "pc/speaker.h"

namespace qel {
namespace {

// Checks the host's input and output helpers against fixed expected values. Keys travel as 16-bit
// BIOS words, the scan code in the high byte and the character in the low one, whether they come
// from a scan code, a character, a name, terminal bytes or a script line. The decoder tests feed
// bytes to a KeyDecoder, which appends keys to the caller's vector and keeps mouse reports until
// they are taken. The speaker, mouse and clock tests work on state shared by the whole process, so
// each one boots the PC or resets that state before it measures.
struct KeyCase {
  uint8_t scan, mods;
  uint16_t key;
};

TEST(KeyCodes, ModifiersGiveTheBiosCodes) {
  // A modifier can change either byte. Shift and Ctrl keep a letter's scan code and change its
  // character, while function keys get a new scan code: Alt+F4 is 68h + 3 = 6Bh. An expected key
  // of 0 means the combination gives no key, as with Ctrl on scan code 04h.
  const KeyCase cases[] = {
      {0x1E, 0, 0x1E61},           {0x1E, kModShift, 0x1E41},   {0x1E, kModCtrl, 0x1E01},
      {0x1E, kModAlt, 0x1E00},     {0x02, kModAlt, 0x7800},     {0x0D, kModAlt, 0x8300},
      {0x03, kModCtrl, 0x0300},    {0x04, kModCtrl, 0},         {0x1A, kModCtrl, 0x1A1B},
      {kScanF1, 0, 0x3B00},        {kScanF10, kModShift, 0x5D00}, {kScanF1, kModCtrl, 0x5E00},
      {kScanF1 + 3, kModAlt, 0x6B00}, {kScanF11, 0, 0x8500},    {kScanF12, kModAlt, 0x8C00},
      {kScanLeft, kModCtrl, 0x7300}, {kScanHome, kModAlt, 0x9700}, {kScanDel, 0, 0x5300},
      {kScanTab, kModShift, 0x0F00}, {kScanEnter, kModCtrl, 0x1C0A}, {kScanBackspace, kModCtrl, 0x0E7F},
      {kScanPadEnter, 0, 0xE00D},  {kScanEsc, 0, 0x011B},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(bios_key(c.scan, c.mods), c.key) << "scan " << int(c.scan) << " mods " << int(c.mods);
}

TEST(KeyCodes, TypedCharactersAndNames) {
  EXPECT_EQ(key_for_char('A'), 0x1E41);
  EXPECT_EQ(key_for_char('?'), 0x353F);
  EXPECT_EQ(key_for_char('\r'), 0x1C0D);
  EXPECT_EQ(key_for_char(3), 0x2E03);     // Ctrl+C
  EXPECT_EQ(key_for_char(0x82), 0x0082);  // no key gives it: scan code 0
  EXPECT_EQ(unicode_to_cp437(0x2554), 0xC9);
  EXPECT_EQ(unicode_to_cp437(0x263A), 0x01);
  EXPECT_EQ(unicode_to_cp437(0x4E00), -1);
  uint16_t key = 0;
  // Names match in any case, as "shift+f2" below shows, and a 0x number is taken as the key word
  // itself.
  EXPECT_TRUE(key_from_name("Ctrl+Alt+Del", &key));
  EXPECT_EQ(key, 0xA300);  // Alt takes over, as on the PC
  EXPECT_TRUE(key_from_name("shift+f2", &key));
  EXPECT_EQ(key, 0x5500);
  EXPECT_TRUE(key_from_name("Ctrl+c", &key));
  EXPECT_EQ(key, 0x2E03);
  EXPECT_TRUE(key_from_name("0x4700", &key));
  EXPECT_EQ(key, 0x4700);
  EXPECT_FALSE(key_from_name("F13", &key));
  EXPECT_FALSE(key_from_name("Hyper+A", &key));
  EXPECT_FALSE(key_from_name("Ctrl+5", &key));  // the BIOS gives nothing for it
}

std::vector<uint16_t> decode(const std::string& bytes, bool alt_prefix = false, bool flush = true) {
  KeyDecoder d(true, alt_prefix);
  std::vector<uint16_t> keys;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keys);
  // A lone Esc could be the start of a sequence, so the decoder holds it; the flush says that
  // nothing more is coming and turns held bytes into keys.
  if (flush) d.flush(keys);
  return keys;
}

TEST(KeyDecoder, SequencesOfTheTerminals) {
  struct Case {
    const char* bytes;
    std::vector<uint16_t> keys;
  };
  // The number after the semicolon is 1 plus the modifier bits (Shift 1, Alt 2, Ctrl 4). So 1;5C
  // is Ctrl+Right, 7400h, and 1;3A is Alt+Up, 9800h.
  const Case cases[] = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
      {"\x1bOH\x1bOF\x1b[1~\x1b[4~", {0x4700, 0x4F00, 0x4700, 0x4F00}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
      {"\x1bOP\x1b[15~\x1b[24~\x1b[[A", {0x3B00, 0x3F00, 0x8600, 0x3B00}},
      {"\x1b[1;5C\x1b[1;3A\x1b[3;5~\x1b[1;2P", {0x7400, 0x9800, 0x9300, 0x5400}},
      {"\x1b[Z\r\x7f\t", {0x0F00, 0x1C0D, 0x0E08, 0x0F09}},
      {"\xc3\xa9\xe2\x95\x94", {0x0082, 0x00C9}},
      {"\x1b", {0x011B}},
      {"\x1b[99~", {0x011B, 0x1A5B, 0x0A39, 0x0A39, 0x297E}},  // unknown: its characters
      {"\x1bx", {0x011B, 0x2D78}},                             // not from a terminal: Esc, x
  };
  // The message skips the first byte, which is Esc in every row but the UTF-8 one, so that a
  // failure prints the rest of the sequence as text.
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.bytes + 1;
  EXPECT_EQ(decode("\x1bx", true), std::vector<uint16_t>{0x2D00});  // a terminal's Alt+X
}

TEST(KeyDecoder, MouseReportsOfTheSgrMode) {
  KeyDecoder d(true, true);
  std::vector<uint16_t> keys;
  // A final M is a press and m a release. Button code 35 is 32 for motion plus 3 for no button,
  // which is why that report has button -1.
  std::string bytes = "\x1b[<0;10;5Mx\x1b[<2;10;5m\x1b[<35;200;1000M\x1b[<64;3;3M\x1b[<1;1;1M\x1b[<0;1M";
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keys);
  d.flush(keys);
  std::vector<MouseReport> m = d.take_mouse_reports();
  ASSERT_EQ(m.size(), 4u);  // the wheel is dropped; a report short of a number is keys
  EXPECT_TRUE(m[0].column == 10 && m[0].row == 5 && m[0].button == 0 && m[0].down && !m[0].motion);
  EXPECT_TRUE(m[1].button == 1 && !m[1].down);   // xterm's 2 is the right button
  EXPECT_TRUE(m[2].column == 200 && m[2].row == 1000 && m[2].motion && m[2].button == -1);
  EXPECT_TRUE(m[3].button == 2 && m[3].down);    // and its 1 the middle one
  EXPECT_EQ(keys.front(), 0x2D78);               // the x between them
  EXPECT_EQ(keys.size(), 1u + 7u);               // Esc and the characters of the cut one
  EXPECT_TRUE(d.take_mouse_reports().empty());
}

TEST(KeyDecoder, HoldsASequenceCutBetweenReads) {
  KeyDecoder d(true, false);
  std::vector<uint16_t> keys;
  // The a comes out at once and the open sequence stays held. The next read completes it as
  // Ctrl+Left and leaves two bytes of a three-byte UTF-8 character, which 9Dh finishes as U+255D,
  // BCh in code page 437. A flush in between would break both.
  d.feed(reinterpret_cast<const uint8_t*>("a\x1b["), 3, keys);
  EXPECT_EQ(keys, std::vector<uint16_t>{0x1E61});
  EXPECT_TRUE(d.holding());
  d.feed(reinterpret_cast<const uint8_t*>("1;5D\xe2\x95"), 6, keys);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x7300}));
  d.feed(reinterpret_cast<const uint8_t*>("\x9d"), 1, keys);
  EXPECT_EQ(keys.back(), 0x00BC);
  EXPECT_FALSE(d.holding());
}

TEST(InputScript, StepsAndErrors) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(parse_input_script("# comment\n\ntype a\xc3\xa9\nline x\nkey F1 Alt+X\nwait 18\nmouse 10 20\n"
                                 "click right\nhold Shift+Ctrl+Alt\nhold none\nbreak\nclose\n",
                                 &steps, &error))
      << error;
  ASSERT_EQ(steps.size(), 14u);
  EXPECT_EQ(steps[0].key, 0x1E61);
  EXPECT_EQ(steps[1].key, 0x0082);
  EXPECT_EQ(steps[3].key, 0x1C0D);  // "line" ends with Enter
  EXPECT_EQ(steps[5].key, 0x2D00);
  EXPECT_EQ(steps[6].kind, ScriptStep::Wait);
  EXPECT_EQ(steps[6].ticks, 18u);
  EXPECT_EQ(steps[7].kind, ScriptStep::Mouse);
  EXPECT_EQ(steps[7].y, 20);
  EXPECT_EQ(steps[8].kind, ScriptStep::Press);
  EXPECT_EQ(steps[9].kind, ScriptStep::Release);
  EXPECT_EQ(steps[9].button, 1);
  // Holding Shift sets the left Shift bit as well as the general one.
  EXPECT_EQ(steps[10].mods, kModShift | kModLeftShift | kModCtrl | kModAlt);
  EXPECT_EQ(steps[11].mods, 0);
  EXPECT_EQ(steps[12].kind, ScriptStep::Break);
  EXPECT_EQ(steps[13].kind, ScriptStep::Close);
  for (const char* bad : {"wait -1\n", "wait\n", "key\n", "key Nope\n", "mouse 1\n", "click up\n", "hold Meta\n",
                          "break now\n", "fly\n"}) {
    steps.clear();
    // A good first line makes sure that the error names the line at fault and not simply the
    // first.
    EXPECT_FALSE(parse_input_script(std::string("type ok\n") + bad, &steps, &error)) << bad;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

TEST(Speaker, Channel2AndPort61SoundTheTone) {
  pc_boot({});
  EXPECT_EQ(speaker_tone_hz(), 0u);
  port_out(0x43, 0xB6);  // channel 2, low then high byte, square wave
  // The division drops the fraction: 1193182 / 440 gives 2711, and dividing the clock by 2711
  // gives 440 again.
  uint16_t divisor = uint16_t(kPitClock / 440);
  port_out(0x42, uint8_t(divisor));
  port_out(0x42, uint8_t(divisor >> 8));
  EXPECT_EQ(pit2_reload(), 2711u);
  EXPECT_EQ(pit2_mode(), 3);
  EXPECT_EQ(speaker_tone_hz(), 0u);  // not connected yet
  // Bits 2 and 3 are set only to show later that switching the tone leaves them alone. The tone
  // needs bits 0 and 1, the timer's gate and the speaker's data line.
  port_out(0x61, uint8_t(port_in(0x61) | 0x0C));
  port_out(0x61, uint8_t(port_in(0x61) | 0x03));
  EXPECT_EQ(speaker_tone_hz(), 440u);
  port_out(0x61, uint8_t(port_in(0x61) & ~0x03));
  EXPECT_EQ(speaker_tone_hz(), 0u);
  EXPECT_EQ(port_in(0x61) & 0x0F, 0x0C);  // the other bits stay
  port_out(0x43, 0x80);                   // latch channel 2's count
  // The latched count comes low byte first, and the two initialisers run in that order. It counts
  // down from the reload value, so it cannot be above 2711.
  int low = port_in(0x42), high = port_in(0x42);
  EXPECT_LE(low | high << 8, 2711);
}

TEST(Speaker, SquareWaveAtTheFrequency) {
  SquareWave w;
  std::vector<int16_t> samples(44100);
  w.fill(samples.data(), 22050, 44100, 1000, 100);
  w.fill(samples.data() + 22050, 22050, 44100, 1000, 100);  // the phase goes on across buffers
  int changes = 0;
  for (size_t i = 1; i < samples.size(); i++) changes += samples[i] != samples[i - 1];
  // One second at 1000 Hz has two level changes a cycle, so about 2000; the margin allows for the
  // ends.
  EXPECT_NEAR(changes, 2000, 2);
  EXPECT_EQ(samples[0], 100);
  // A frequency of 0 gives silence, not a constant level.
  w.fill(samples.data(), 100, 44100, 0, 100);
  for (int i = 0; i < 100; i++) EXPECT_EQ(samples[size_t(i)], 0);
}

TEST(MouseHardware, PositionsClampAndButtonsCount) {
  MouseHardware& m = mouse_hardware();
  // The mouse state is global, so buttons and counts from earlier use must go first.
  m = MouseHardware{};
  mouse_move_to(400, -5, 320, 200);
  EXPECT_EQ(m.x, 319);
  EXPECT_EQ(m.y, 0);
  EXPECT_TRUE(m.present);
  mouse_button(0, true);
  mouse_button(0, true);  // held, not pressed again
  mouse_move_to(10, 20, 320, 200);
  mouse_button(0, false);
  EXPECT_EQ(m.presses[0], 1);
  EXPECT_EQ(m.press_x[0], 319);
  EXPECT_EQ(m.release_x[0], 10);
  EXPECT_EQ(m.buttons, 0);
  // Motion is a net count: 319 to the right, then 309 back, leaves 10.
  EXPECT_EQ(m.motion_x, 10);
}

TEST(Screenshot, PixelAspectOfA43Screen) {
  struct Case {
    int w, h;
    uint32_t x, y;
  };
  for (Case c : {Case{320, 200, 6, 5}, Case{640, 480, 1, 1}, Case{720, 400, 27, 20}, Case{640, 350, 48, 35}}) {
    uint32_t x, y;
    // The ratio is pixels per unit across to pixels per unit down on a 4:3 screen, so w * 3 to h *
    // 4 in lowest terms: 320 x 200 gives 960:800, or 6:5.
    pixel_aspect(c.w, c.h, &x, &y);
    EXPECT_EQ(x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(y, c.y) << c.w << "x" << c.h;
  }
  pc_boot({});
  std::string path = testing::TempDir() + "shot.png";
  ASSERT_TRUE(write_screenshot(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  png_uint_32 x = 0, y = 0;
  int unit = -1;
  EXPECT_TRUE(png_get_pHYs(png, info, &x, &y, &unit));
  EXPECT_EQ(x, 27u);  // the VGA's 80 x 25 text screen is 720 x 400
  EXPECT_EQ(y, 20u);
  // With no unit the PNG states only the shape of a pixel, not its size.
  EXPECT_EQ(unit, PNG_RESOLUTION_UNKNOWN);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(next_screenshot_name("dir/GAME.QEL"), "dir/GAME-1.png");
}

TEST(HostClock, AWaitLastsUntilTheTickChanges) {
  pc_boot({});
  // An event left pending could end the first wait before the tick changes.
  pending_events = 0;
  uint32_t start = bios_ticks();
  wait_next_tick(true);
  // Adding a day before subtracting keeps the unsigned difference right if the count returns to 0
  // at midnight: from the day's last tick to 0 is 1.
  uint32_t passed = (bios_ticks() + kTicksPerDay - start) % kTicksPerDay;
  EXPECT_GE(passed, 1u);
  EXPECT_LE(passed, 2u);  // a tick may pass between the two readings
  pending_events = EV_BREAK;    // a pending break ends the wait at once
  auto begun = std::chrono::steady_clock::now();
  wait_next_tick(true);
  // A tick lasts about 55 ms, so 20 ms is too short for a full one but leaves room for a slow
  // host.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(20));
  pending_events = 0;
}

}  // namespace
}  // namespace qel
