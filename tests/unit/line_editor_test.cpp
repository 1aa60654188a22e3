// The line editor and the keyboard item splitter, with scripted keys: what
// the accepted line is, what the screen shows, when the bell sounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "host/display.h"
#include "pc/bios_keyboard.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/pc_boot.h"
#include "screen/cursor.h"
#include "screen/output.h"
#include "screen/screen_mode.h"
#include "screen/screen_state.h"
#include "system/channels.h"
#include "system/line_input.h"

namespace qel {
namespace {

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08;
constexpr uint16_t kLeft = 0x4B00, kRight = 0x4D00, kHome = 0x4700, kEnd = 0x4F00, kUp = 0x4800,
                   kDown = 0x5000, kIns = 0x5200, kDel = 0x5300, kF1 = 0x3B00;

class ScriptedKeys final : public KeySource {
 public:
  std::deque<uint16_t> keys;
  bool wait_key(uint16_t* key) override {
    if (keys.empty()) return false;
    *key = keys.front();
    keys.pop_front();
    return true;
  }
  bool poll_key(uint16_t* key) override { return wait_key(key); }
};

int bells;
FarPtr video_bios;
// Counts the teletype bells and hands every call on to the video BIOS.
void counting_int10(Regs& r) {
  if (r.ax == 0x0E07) bells++;
  call_service_at(video_bios, r);
}
constexpr int kCountingStub = 0x110;

class LineEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_boot({});
    display();
    screen_start_up();
    set_key_source(&keys_);
    channels_init();
    line_input_init();
    outputChannel = kChannelScreen;
    video_bios = get_vector(0x10);
    set_service(kCountingStub, counting_int10);
    set_vector(0x10, stub_address(kCountingStub));
    bells = 0;
  }
  void TearDown() override {
    set_key_source(nullptr);
    ::unsetenv("QEL_LINE_HISTORY");
  }

  void type(const std::string& text) {
    for (unsigned char c : text) keys_.keys.push_back(c == '\r' ? kEnter : uint16_t(c));
  }
  void press(std::initializer_list<uint16_t> keys) { keys_.keys.insert(keys_.keys.end(), keys); }
  std::string edit(size_t max = 255, const std::string& initial = "") { return edit_line(max, initial); }
  // The characters of screen row `row`, trailing blanks dropped.
  static std::string row_text(int row) {
    std::string s;
    for (int c = 0; c < 80; c++) s += char(peek8(kColorTextSeg, uint16_t(row * 160 + 2 * c)));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }

  ScriptedKeys keys_;
};

TEST_F(LineEditor, CursorKeysInsertDeleteAndOverwrite) {
  type("acd");
  press({kLeft, kLeft, 'b', kEnd, 'e', kHome, kDel, kRight, kIns, 'X', kIns, 'Y', kEnter});
  // acd -> abcd -> abcde -> bcde -> b|cde, overwrite c -> bXde, insert Y -> bXYde
  EXPECT_EQ(edit(), "bXYde");
  EXPECT_EQ(row_text(0), "bXYde");
  EXPECT_EQ(GetCursorRow(), 1);  // the accepted line ends with CR LF
  EXPECT_EQ(outputChannel, kChannelScreen);
}

TEST_F(LineEditor, BackspaceAtTheStartAndDelAtTheEndChangeNothing) {
  press({kBackspace, 'a', 'b', kDel, kHome, kBackspace, kEnter});
  EXPECT_EQ(edit(), "ab");
}

TEST_F(LineEditor, EscBlanksTheLineAndTheScreen) {
  type("abcdef");
  press({kEsc, 'x', kEnter});
  EXPECT_EQ(edit(), "x");
  EXPECT_EQ(row_text(0), "x");
}

TEST_F(LineEditor, AFullLineRingsInInsertModeAndOverwritesInOverwriteMode) {
  type("abcd\r");
  EXPECT_EQ(edit(3), "abc");
  EXPECT_EQ(bells, 1);
  // Overwrite: replaced at the cursor, dropped at the end of a full line.
  press({'a', 'b', 'c', kHome, kIns, 'X', 'Y', 'Z', 'W', kIns, kEnter});
  EXPECT_EQ(edit(3), "XYZ");
  EXPECT_EQ(bells, 1);
}

TEST_F(LineEditor, ExtendedKeysItDoesNotKnowAndControlCodesAreIgnoredOnCon) {
  press({kF1, 0x1E01 /* Ctrl-A */, 0x001B /* 27 typed as a code */, 'a', kEnter});
  EXPECT_EQ(edit(), "a");
}

TEST_F(LineEditor, VidTakesControlCodesAsTextAndLeavesConSelected) {
  outputChannel = kChannelScreenRaw;
  press({0x1E01, 0x001B, 'a', kEnter});
  EXPECT_EQ(edit(), std::string("\x01\x1b" "a"));
  EXPECT_EQ(outputChannel, kChannelScreen);
}

TEST_F(LineEditor, InitialTextIsShownAndCutToTheMaximum) {
  press({kEnd, 'x', kEnter});
  EXPECT_EQ(edit(5, "abc"), "abcx");
  EXPECT_EQ(row_text(0), "abcx");
}

TEST_F(LineEditor, WithoutHistoryUpIsHomeAndDownIsEnd) {
  press({'b', kUp, 'a', kDown, 'c', kEnter});
  EXPECT_EQ(edit(), "abc");
}

TEST_F(LineEditor, HistoryKeepsFiveLinesOf99Characters) {
  ::setenv("QEL_LINE_HISTORY", "1", 1);
  line_input_init();
  std::string long_line(120, 'L');
  type(long_line + "\r");
  EXPECT_EQ(edit(), long_line);
  type("short\r");
  EXPECT_EQ(edit(), "short");
  press({kUp, kUp, kEnter});
  EXPECT_EQ(edit(), std::string(99, 'L'));
  // A recalled line never passes the maximum of the edit (the slot before
  // the last two lines is still empty).
  press({kUp, kUp, kUp, kEnter});
  EXPECT_EQ(edit(10), std::string(10, 'L'));
  // Down goes the other way round the ring; empty slots are empty lines.
  press({kDown, kDown, kDown, kEnter});
  EXPECT_EQ(edit(), "");
}

TEST_F(LineEditor, KeyboardItemsSplitAtCommasAndQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> items;
  } cases[] = {
      {"\"x,y\",z", {"x,y", "z"}},
      {"\"xyz\"", {"xyz"}},
      {"a,,b", {"a", "", "b"}},
      {"\"a\"b\",c", {"a\"b", "c"}},
      {"\",x\"", {",x"}},
      {"1,", {"1", "next"}},
  };
  for (const auto& c : cases) {
    clear_pending_line();
    type(std::string(c.line) + "\rnext\r");
    for (const auto& want : c.items) EXPECT_EQ(next_input_item(), want) << c.line;
    keys_.keys.clear();
  }
  // The pending line ends with the statement: the screen is selected again.
  type("one,two\rthree\r");
  EXPECT_EQ(next_input_item(), "one");
  clear_pending_line();
  EXPECT_EQ(next_input_item(), "three");
}

}  // namespace
}  // namespace qel
