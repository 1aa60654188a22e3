// The file selector's name template and its editor: the cursor keeps to
// the name and extension positions, typing never runs past the template,
// and deleting closes the gap only within its part.
#include "dialogs/name_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel {
namespace {

constexpr uint16_t kLeft = 0x4B00, kRight = 0x4D00, kDel = 0x5300, kBackspace = 0x0E08, kEsc = 0x011B,
                   kEnter = 0x1C0D, kTab = 0x0F09, kShiftTab = 0x0F00;
uint16_t ch(char c) { return uint16_t(uint8_t(c)); }

struct Case {
  const char* start;
  std::vector<uint16_t> keys;
  const char* result;
  int cursor;
};

TEST(NameTemplate, BringsNamesIntoTheTemplate) {
  EXPECT_EQ(to_template("readme.txt"), "readme  .txt");
  EXPECT_EQ(to_template("LONGFILENAME.TEXT"), "LONGFILE.TEX");
  EXPECT_EQ(to_template("NOEXT"), "NOEXT   .   ");
  EXPECT_EQ(template_name("ab c    .d  "), "ABC.D");
  EXPECT_EQ(template_name("NOEXT   .   "), "NOEXT");
  EXPECT_EQ(without_blanks("*       .*  "), "*.*");
}

TEST(NameTemplate, EditorKeys) {
  const Case cases[] = {
      {"AB      .   ", {}, "AB      .   ", 2},                                   // first blank
      {"ABCDEFGH.TXT", {}, "ABCDEFGH.TXT", 11},                                // no blank: the last
      {"        .   ", {ch('x'), ch('.'), ch('y')}, "x       .y  ", 10},           // "." jumps to the extension
      {"ABCDEFG .   ", {ch('Z'), ch('Q')}, "ABCDEFGZ.Q  ", 10},                  // from 7 on to 9
      {"ABCDEFGH.TX ", {ch('T'), ch('U'), ch('V')}, "ABCDEFGH.TXV", 11},         // stays at 11
      {"AB      .CD ", {kLeft, kLeft, kDel}, "B       .CD ", 0},                  // Del closes the name part's gap
      {"ABCDEFGH.XYZ", {kLeft, kDel}, "ABCDEFGH.XZ ", 10},                   // and the extension's
      {"AB      .   ", {kBackspace, kBackspace, kBackspace}, "        .   ", 0},  // Backspace at 0 does nothing
      {"ABCDEFGH.XY ", {kLeft, kLeft, kLeft}, "ABCDEFGH.XY ", 7},               // Left from 9 to 7
      {"ABCDEFGH.XY ", {kLeft, kLeft, kLeft, kRight}, "ABCDEFGH.XY ", 9},       // and Right from 7 to 9
      {"AB      .   ", {ch('.'), ch('.'), ch('\\'), ch('c')}, "AB      .c  ", 10},  // "." in the extension, "\" ignored
      {"AB      .CD ", {kEsc, ch('q')}, "q       .   ", 1},                     // Esc empties
  };
  for (const Case& c : cases) {
    std::string text = c.start;
    TemplateEditor editor(&text, true);
    for (uint16_t key : c.keys) EXPECT_EQ(editor.key(key), TemplateEditor::End::None) << c.start;
    EXPECT_EQ(text, c.result) << c.start;
    EXPECT_EQ(editor.cursor(), c.cursor) << c.start;
  }
}

TEST(NameTemplate, WildcardsAndEnds) {
  std::string text = "        .   ";
  TemplateEditor name(&text, false);
  name.key(ch('*'));
  name.key(ch('?'));
  name.key(ch('a'));
  EXPECT_EQ(text, "a       .   ");
  EXPECT_EQ(name.key(kEnter), TemplateEditor::End::Enter);
  EXPECT_EQ(name.key(kTab), TemplateEditor::End::Tab);
  EXPECT_EQ(name.key(kShiftTab), TemplateEditor::End::ShiftTab);
  std::string mask = "        .   ";
  TemplateEditor wild(&mask, true);
  wild.key(ch('*'));
  EXPECT_EQ(mask, "*       .   ");
}

}  // namespace
}  // namespace qel
