// Screen output that programs reach only through other subsystems: the
// monochrome display channel and user fonts loaded from files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "pc/layout.h"
#include "pc/pc_boot.h"
#include "screen/output.h"
#include "screen/screen_mode.h"
#include "screen/screen_state.h"
#include "system/channel_output.h"
#include "values/string_heap.h"

namespace qel {
namespace {

class ScreenOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QEL_ADAPTER");
    pc_boot({});
    screen_start_up();
    init_string_heap();
    M.vsp = M.value_stack_base = kDsValueStack;
  }
  void TearDown() override { outputChannel = kChannelScreen; }
  static std::string mono_row(int row) {
    std::string s;
    for (int col = 0; col < 80; col++) s += char(peek8(kMonoTextSeg, uint16_t(2 * (row * 80 + col))));
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    return s;
  }
};

TEST_F(ScreenOutput, MonochromeChannelHasItsOwnCursorAndScrollsOnRow25) {
  outputChannel = kChannelMono;
  OutputCString("first\r\nsecond");
  EXPECT_EQ(mono_row(0), "first");
  EXPECT_EQ(mono_row(1), "second");
  EXPECT_EQ(screen.monoRow, 1);
  EXPECT_EQ(screen.monoCol, 6);
  EXPECT_EQ(peek8(kMonoTextSeg, 1), 7);  // attribute 7
  for (int i = 0; i < 24; i++) OutputCString("\n");
  EXPECT_EQ(mono_row(0), "second");
  EXPECT_EQ(screen.monoRow, 24);
  // The colour screen is not touched.
  EXPECT_EQ(peek8(kColorTextSeg, 0), ' ');
}

TEST_F(ScreenOutput, MonochromeCursorStopsAtColumn80) {
  outputChannel = kChannelMono;
  OutputCString(std::string(85, 'x').c_str());
  OutputCString("y");
  EXPECT_EQ(screen.monoCol, 79);
  EXPECT_EQ(mono_row(0), std::string(79, 'x') + "y");
  EXPECT_EQ(mono_row(1), "");
}

void load_font(const std::string& path) {
  push_far(new_temp_string(path));
  op_LoadFont();
}

TEST_F(ScreenOutput, LoadFontTakesTheHeightFromTheFileSize) {
  std::string path = ::testing::TempDir() + "qel_font_10.fnt";
  std::vector<uint8_t> glyphs(10 * 256 + 100);  // 10 whole blocks and a part
  for (size_t i = 0; i < glyphs.size(); i++) glyphs[i] = uint8_t(i);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(glyphs.data(), 1, glyphs.size(), f);
  std::fclose(f);
  load_font(path);
  EXPECT_EQ(screen.userFontHeight, 10);
  EXPECT_EQ(screen.fontHeight, 10);
  EXPECT_EQ(screen.fontPointer, screen.userFont);
  EXPECT_EQ(peek8(far_seg(screen.fontPointer), 65 * 10 + 3), uint8_t(65 * 10 + 3));
  op_UnloadFont();
  EXPECT_EQ(screen.userFontHeight, 0);
  EXPECT_EQ(screen.fontPointer, screen.fontTable[2]);  // 8 x 16 on the 480-line VGA default
  std::remove(path.c_str());
}

TEST_F(ScreenOutput, LoadFontOfAMissingFileKeepsTheBuiltInFont) {
  FarPtr before = screen.fontPointer;
  load_font("/nonexistent/NOFONT.FNT");
  EXPECT_EQ(screen.userFontHeight, 0);
  EXPECT_EQ(screen.fontPointer, before);
  EXPECT_EQ(value_stack_depth(), 0);
}

}  // namespace
}  // namespace qel
