// Screen output that programs reach only through other subsystems: the
// monochrome display channel and user fonts loaded from font files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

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

void load_font(const std::string& name) {
  push_far(new_temp_string(name));
  op_LoadFont();
}

// Font files are found on the program's drives: D: is a fresh host folder.
class FontFiles : public ScreenOutput {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qel_fonts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("QEL_DRIVE_D", dir_.c_str(), 1);
    ScreenOutput::SetUp();
  }
  void TearDown() override {
    op_UnloadFont();
    ::unsetenv("QEL_DRIVE_D");
    std::filesystem::remove_all(dir_);
    ScreenOutput::TearDown();
  }
  std::filesystem::path write_font(const std::string& name, size_t size) {
    std::vector<uint8_t> glyphs(size);
    for (size_t i = 0; i < glyphs.size(); i++) glyphs[i] = uint8_t(i);
    std::filesystem::path path = dir_ / name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    std::fwrite(glyphs.data(), 1, glyphs.size(), f);
    std::fclose(f);
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(FontFiles, LoadFontTakesTheHeightFromTheFileSize) {
  write_font("FONT10.FNT", 10 * 256 + 100);  // 10 whole blocks and a part
  load_font("D:\\FONT10.FNT");
  EXPECT_EQ(screen.userFontHeight, 10);
  EXPECT_EQ(screen.fontHeight, 10);
  EXPECT_EQ(screen.fontPointer, screen.userFont);
  EXPECT_EQ(peek8(far_seg(screen.fontPointer), 65 * 10 + 3), uint8_t(65 * 10 + 3));
  op_UnloadFont();
  EXPECT_EQ(screen.userFontHeight, 0);
  EXPECT_EQ(screen.fontPointer, screen.fontTable[2]);  // 8 x 16 on the 480-line VGA default
}

TEST_F(FontFiles, LoadFontReadsAtMostThirtyTwoRows) {
  write_font("BIG.FNT", 40 * 256);
  load_font("d:/big.fnt");
  EXPECT_EQ(screen.userFontHeight, 32);
}

// A host path names no file of the stand-in PC: the font is not read, and
// a missing file keeps the built-in font.
TEST_F(FontFiles, LoadFontFindsNoHostPathAndNoMissingFile) {
  std::string host_path = write_font("HOST.FNT", 8 * 256).string();
  FarPtr before = screen.fontPointer;
  for (const std::string& name : {host_path, std::string("D:\\NOFONT.FNT"), std::string("D:\\")}) {
    load_font(name);
    EXPECT_EQ(screen.userFontHeight, 0) << name;
    EXPECT_EQ(screen.fontPointer, before) << name;
    EXPECT_EQ(value_stack_depth(), 0) << name;
  }
}

}  // namespace
}  // namespace qel
