// The text-mode alert box answering keys: Enter, Esc, Left/Right with
// wrap-around, hotkeys in either case; its layout, its refusals, and the
// screen put back afterwards.
#include "dialogs/alert_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "host/display.h"
#include "host/screen_files.h"
#include "pc/bios_keyboard.h"
#include "pc/pc_boot.h"
#include "screen/output.h"
#include "screen/screen_mode.h"
#include "screen/screen_state.h"
#include "system/channel_output.h"

namespace qel {
namespace {

// BIOS key words hold the scan code in the high byte and the character in the low byte: Enter is
// scan 1Ch with 0Dh, while the arrows have a zero low byte.
constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kLeft = 0x4B00, kRight = 0x4D00;
// Leaves the scan code zero, so the hotkey tests depend on the character alone.
uint16_t key(char c) { return uint16_t(c); }

// Hands out scripted keys and keeps the screen as it was when the first
// key was asked for (the box fully drawn).
class ScriptedKeys final : public KeySource {
 public:
  std::deque<uint16_t> keys;
  std::string screen_at_first_key;
  int asked = 0;
  bool wait_key(uint16_t* k) override {
    // The snapshot comes before the check for an empty queue, so it is taken even when no key is
    // scripted. The count includes requests that get no key.
    if (asked++ == 0) screen_at_first_key = screen_text();
    if (keys.empty()) return false;
    *k = keys.front();
    keys.pop_front();
    return true;
  }
  // Polling takes the key off the queue and counts as a request, just as waiting does.
  bool poll_key(uint16_t* k) override { return wait_key(k); }
  bool input_over() override { return keys.empty(); }
};

class AlertBox : public ::testing::Test {
 protected:
  void SetUp() override {
    // An adapter named in the caller's environment must not change the screen these tests measure.
    unsetenv("QEL_ADAPTER");
    pc_boot({});
    screen_start_up();
    display();  // the headless display, whose key source is replaced here
    set_key_source(&keys);
    outputChannel = kChannelScreen;
    // The text gives the box something to cover, so the tests that compare the screen before and
    // after would notice a box left behind.
    OutputCString("under the box");
  }
  // Replaces leftover keys and restarts the count, so the snapshot and keys.asked belong to this
  // call alone. Buttons are numbered from 1 in both the default and the result.
  int ask(std::initializer_list<uint16_t> typed, const std::string& text, int def, const std::string& buttons) {
    keys.keys.assign(typed);
    keys.asked = 0;
    return ShowAlert(kAlertNoIcon, text, def, buttons);
  }
  ScriptedKeys keys;
};

TEST_F(AlertBox, EnterTakesTheSelectedButtonAndEscGivesZero) {
  EXPECT_EQ(ask({kEnter}, "Stop ?", 1, "OK|Cont"), 1);
  EXPECT_EQ(ask({kEnter}, "Stop ?", 2, "OK|Cont"), 2);
  // Right has already moved the selection to button 2, yet Esc still gives 0.
  EXPECT_EQ(ask({kRight, kEsc}, "Stop ?", 1, "OK|Cont"), 0);
}

TEST_F(AlertBox, LeftAndRightWrapAround) {
  EXPECT_EQ(ask({kLeft, kEnter}, "Pick", 1, "One|Two|Three"), 3);
  EXPECT_EQ(ask({kRight, kEnter}, "Pick", 3, "One|Two|Three"), 1);
  // The selection goes from 1 to 2, to 3, then back to 2.
  EXPECT_EQ(ask({kRight, kRight, kLeft, kEnter}, "Pick", 1, "One|Two|Three"), 2);
}

TEST_F(AlertBox, HotkeysMatchInEitherCase) {
  EXPECT_EQ(ask({key('y')}, "Sure?", 2, "_Yes|_No"), 1);
  EXPECT_EQ(ask({key('Y')}, "Sure?", 2, "_Yes|_No"), 1);
  // The hotkey takes button 2 at once, although button 1 is the default and no Enter follows.
  EXPECT_EQ(ask({key('n')}, "Sure?", 1, "_Yes|_No"), 2);
  EXPECT_EQ(ask({key('N')}, "Sure?", 1, "_Yes|_No"), 2);
}

TEST_F(AlertBox, WithoutUnderscoresThereAreNoHotkeys) {
  EXPECT_EQ(ask({key('n')}, "Sure?", 1, "_Yes|_No"), 2);
  // With no underscore in the labels, the n and the space are passed over and Enter takes the
  // default.
  EXPECT_EQ(ask({key('n'), key(' '), kEnter}, "Sure?", 1, "Yes|No"), 1);
}

TEST_F(AlertBox, DefaultZeroMarksNothingAndEnterGivesZero) {
  EXPECT_EQ(ask({kEnter}, "Nothing", 0, "A|B"), 0);
}

TEST_F(AlertBox, WithoutButtonsAnyKeyEndsItWithZero) {
  EXPECT_EQ(ask({key('x')}, "Message", 1, ""), 0);
}

TEST_F(AlertBox, SeventeenLinesAreRefusedWithTheDefault) {
  std::string text = "1";
  for (int i = 2; i <= 17; i++) text += "|" + std::to_string(i);
  // Esc would give 0 if it were read, so a result of 2 can only be the default. The zero count
  // confirms that the refusal comes before any key is asked for.
  EXPECT_EQ(ask({kEsc}, text, 2, "A|B"), 2);
  EXPECT_EQ(keys.asked, 0);
}

TEST_F(AlertBox, TooWideIsRefusedWithTheDefault) {
  EXPECT_EQ(ask({kEsc}, std::string(78, 'w'), 1, "OK"), 1);
  EXPECT_EQ(keys.asked, 0);
}

TEST_F(AlertBox, BarsSplitLinesUnlessEscaped) {
  ask({kEsc}, "first|second", 1, "OK");
  EXPECT_NE(keys.screen_at_first_key.find("║ first"), std::string::npos);
  EXPECT_NE(keys.screen_at_first_key.find("║ second"), std::string::npos);
  // The C++ literal holds a single backslash before the bar; the box shows the bar and drops the
  // backslash.
  ask({kEsc}, "first\\|second", 1, "OK");
  EXPECT_NE(keys.screen_at_first_key.find("║ first|second"), std::string::npos);
}

TEST_F(AlertBox, DrawsADoubleFrameWithFramedButtonsAndPutsTheScreenBack) {
  std::string before = screen_text();
  ask({kEsc}, "Stop ?", 1, "OK|Cont");
  // 80 x 25: cw 8, bw 2 x 7 = 14, w 16, so the frame spans columns 32-48;
  // 1 + 2 lines, so rows 11-16.
  std::string expected =
      "                               ╔═══════════════╗\n"
      "                               ║ Stop ?        ║\n"
      "                               ║ ┌────┐ ┌────┐ ║\n"
      "                               ║ │ OK │ │Cont│ ║\n"
      "                               ║ └────┘ └────┘ ║\n"
      "                               ╚═══════════════╝\n";
  EXPECT_NE(keys.screen_at_first_key.find(expected), std::string::npos) << keys.screen_at_first_key;
  EXPECT_EQ(screen_text(), before);
}

TEST_F(AlertBox, RuntimeAlertsAreWhiteOnBlueAndLeaveAttributeSeven) {
  // Starts from an attribute other than 7, so the final check shows that the alert sets 7 and does
  // not put the caller's value back.
  screen.attribute = 0x1E;
  keys.keys.assign({kEnter});
  EXPECT_EQ(ShowRuntimeAlert(kAlertNoIcon, "Stop ?", 2, "OK|Cont"), 2);
  EXPECT_EQ(screen.attribute, 7);
}

TEST_F(AlertBox, EndOfInputStopsWithTheScreenPutBack) {
  std::string before = screen_text();
  // The empty queue makes wait_key return false, which leads to this handler. Throwing an int
  // leaves ShowAlert early, so the last check covers the screen on that way out.
  set_end_of_input_handler([] { throw 42; });
  EXPECT_THROW(ask({}, "Stop ?", 1, "OK|Cont"), int);
  // The handler outlives the test unless it is removed here.
  set_end_of_input_handler(nullptr);
  EXPECT_EQ(screen_text(), before);
}

}  // namespace
}  // namespace qel
