// The mouse through the run time's reads in every kind of mode: the host
// pointer's corners and middle read as the mode's pixels (the driver's x
// doubled and halved again in the 320-pixel modes) or as 8 units a cell in
// text modes; a position the program sets holds until the host pointer
// moves; ranges clamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "pc/interrupts.h"
#include "pc/mouse_hardware.h"
#include "pc/pc_boot.h"
#include "pc/video_card.h"
#include "screen/mouse.h"
#include "screen/screen_mode.h"
#include "screen/screen_state.h"

namespace qel {
namespace {

struct MouseMode {
  const char* adapter;
  int mode;
  int width, height;  // what the run time reads at the bottom-right corner, plus one
};

class MouseModes : public ::testing::TestWithParam<MouseMode> {
 protected:
  void SetUp() override {
    setenv("QEL_ADAPTER", GetParam().adapter, 1);
    pc_boot({});
    mouse_hardware() = MouseHardware{};
    mouse_hardware().present = true;
    screen_start_up();
    SetMode(GetParam().mode);
    unsetenv("QEL_ADAPTER");
  }
  // The host pointer at a fraction of the picture the card shows.
  static void host_at(int x_num, int y_num, int den) {
    const ScanFormat& f = video_card().format;
    mouse_move_to((f.width - 1) * x_num / den, (f.height - 1) * y_num / den, f.width, f.height);
  }
  static std::pair<int, int> read() {
    ReadMouse();
    return {mouse_state.mouseX, mouse_state.mouseY};
  }
};

TEST_P(MouseModes, CornersAndMiddleReadInTheModesUnits) {
  const MouseMode& m = GetParam();
  EXPECT_EQ(mouse_state.mouseInstalled, 0xFFFF);
  host_at(0, 0, 1);
  EXPECT_EQ(read(), std::make_pair(0, 0));
  host_at(1, 1, 1);
  EXPECT_EQ(read(), std::make_pair(m.width - 1, m.height - 1));
  host_at(1, 1, 2);
  auto [x, y] = read();
  EXPECT_NEAR(x, m.width / 2, 2);
  EXPECT_NEAR(y, m.height / 2, 2);
}

TEST_P(MouseModes, ASetPositionHoldsUntilTheHostPointerMoves) {
  host_at(1, 1, 3);
  Regs r;
  r.ax = 4, r.cx = 5, r.dx = 6;
  call_interrupt(0x33, r);
  r.ax = 3;
  call_interrupt(0x33, r);
  EXPECT_EQ(r.cx, 5);
  EXPECT_EQ(r.dx, 6);
  host_at(1, 1, 3);  // the same place: no move
  call_interrupt(0x33, r = Regs{.ax = 3});
  EXPECT_EQ(r.cx, 5);
  host_at(2, 2, 3);
  call_interrupt(0x33, r = Regs{.ax = 3});
  EXPECT_GT(r.cx, 5);
  // A range the program sets clamps the position, in either order.
  call_interrupt(0x33, r = Regs{.ax = 7, .cx = 30, .dx = 20});
  call_interrupt(0x33, r = Regs{.ax = 3});
  EXPECT_EQ(r.cx, 30);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MouseModes,
                         ::testing::Values(MouseMode{"vga", 0x12, 640, 480}, MouseMode{"vga", 0x13, 320, 200},
                                           MouseMode{"vga", 0x0D, 320, 200}, MouseMode{"cga", 4, 320, 200},
                                           MouseMode{"cga", 6, 640, 200}, MouseMode{"ega-mono", 0x0F, 640, 350},
                                           MouseMode{"hercules", 0x7F, 720, 348}, MouseMode{"vga", 3, 640, 200},
                                           MouseMode{"vga", 1, 320, 200}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.adapter) + "_mode" + std::to_string(info.param.mode);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace qel
