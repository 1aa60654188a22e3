/*
 * Checks how program files are read, working from raw bytes. Tests that need a whole file get it
 * from program(), which assembles source text into QEL bytes; some then alter or cut those bytes
 * before passing them to parse_program or quick_header_test. check_code is fed hand-written code
 * bytes instead, and default_extension plain names. The tests share no state, so each can run
 * alone.
 */
#include "startup/program_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assembler.h"
#include "qel_file.h"
#include "startup/start_up.h"

namespace qel {
namespace {

// A failed assembly is recorded as a test failure but does not stop the caller, which still gets
// bytes back.
std::vector<uint8_t> program(const std::string& src) {
  QelFile f;
  std::string error;
  EXPECT_TRUE(assemble(src, "t", &f, &error)) << error;
  return write_qel(f);
}

TEST(ProgramImage, ReadsModulesInOrder) {
  std::vector<uint8_t> file = program(".table B 5\n.module PS\nOP_STATEMENT\nOP_END\n.module PR\nOP_DROP\n");
  ProgramImage image = parse_program(file);
  ASSERT_EQ(image.status, ImageStatus::ok);
  EXPECT_EQ(image.table_counts[1], 5);
  ASSERT_EQ(image.modules.size(), 2u);
  EXPECT_EQ(image.modules[0].statement_count, 1);
  // One statement makes 12 bytes: the table holds one entry more than there are statements, at 6
  // bytes each.
  EXPECT_EQ(image.modules[0].statements.size(), 12u);
  EXPECT_EQ(image.modules[1].code.size(), 2u);
}

TEST(ProgramImage, HeaderChecks) {
  std::vector<uint8_t> file = program("OP_END\n");
  EXPECT_TRUE(quick_header_test(file));
  file[0] = 'X';  // the quick test skips byte 0, the loader does not
  EXPECT_TRUE(quick_header_test(file));
  EXPECT_EQ(parse_program(file).status, ImageStatus::bad_header);
  // The loader accepts the first letter with its top bit set, so 0xD1 passes as well as 0x51.
  file[0] = 'Q' | 0x80;
  EXPECT_EQ(parse_program(file).status, ImageStatus::ok);
  file[19] = 2;
  EXPECT_FALSE(quick_header_test(file));
  std::vector<uint8_t> short_file(file.begin(), file.begin() + 10);
  EXPECT_FALSE(quick_header_test(short_file));
}

TEST(ProgramImage, ACutFileIsBadCodeUnlessItEndsWhereATagIs) {
  std::string dt = ".dt";
  for (int i = 0; i < 26; i++) dt += " 00";
  // PR's 12 bytes of code are 10 for the literal (opcode word, length word, five letters, one pad
  // byte) and 2 for OP_STATEMENT.
  std::vector<uint8_t> file =
      program(".table A 2 01 02\n" + dt + "\nPrintLiteral \"hello\"\nOP_STATEMENT\n.module PS\nOP_END\n");
  // Header 20 bytes, table records 8 + 21 * 6, the DT block 28, then the
  // modules: PR with 12 bytes of code and a table of 2 entries, PS with 2,
  // and the end tag.  A file may end before a tag or after its first byte.
  const size_t tags[] = {154, 182, 182 + 8 + 12 + 12, 214 + 8 + 2, 226};
  // At 154 the DT tag is absent and at 155 only half there, and both load; at 156 the tag is whole
  // but its block is missing, which is bad code.
  for (size_t n = 0; n <= file.size(); n++) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));
    ProgramImage image = parse_program(cut);
    bool at_tag = std::any_of(std::begin(tags), std::end(tags), [&](size_t t) { return n == t || n == t + 1; });
    if (n < 20) {
      EXPECT_EQ(image.status, ImageStatus::bad_header) << n;
    } else if (at_tag) {
      EXPECT_EQ(image.status, ImageStatus::ok) << n;
    } else {
      EXPECT_EQ(image.status, ImageStatus::bad_code) << n;
      EXPECT_NE(image.problem.find("the file ends inside"), std::string::npos) << image.problem;
    }
  }
  EXPECT_EQ(parse_program(file).modules.size(), 2u);
}

// Words are little-endian, so {0x12, 4} is 0x0412, or 1042. Text of odd length needs a pad byte,
// and a length word of 0 is complete without any text.
TEST(ProgramImage, CodeChecks) {
  struct Case {
    std::vector<uint8_t> code;
    bool ok;
  } cases[] = {
      {{}, true},
      {{0, 0}, true},
      {{0x12, 4}, false},                      // 1042
      {{0x11, 4}, true},                       // 1041
      {{4, 0, 1, 0}, false},                   // OP_PUSH_INT without its high word
      {{4, 0, 1, 0, 2, 0}, true},
      {{0x47, 1, 3, 0, 'a', 'b', 'c'}, false},  // text pad missing
      {{0x47, 1, 3, 0, 'a', 'b', 'c', 0}, true},
      {{0x47, 1}, false},                       // no length word
      {{0x9A, 2, 0, 0, 0, 0}, false},           // OP_DATA without its length
      {{0x9A, 2, 0, 0, 0, 0, 0, 0}, true},
      {{0, 0, 0}, false},                       // odd length
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(check_code(c.code, &problem), c.ok) << problem;
  }
}

TEST(DefaultExtension, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"PROG", "PROG.QEL"},
      {"prog.qe", "prog.qe"},
      {"prog.Qex", "prog.Qex"},
      {"A.B\\PROG", "A.B\\PROG.QEL"},
      {"A.B/PROG", "A.B/PROG.QEL"},
      {"C:PROG", "C:PROG.QEL"},
      {"PROG.diz", "PROG.QEL"},
      {"PROG.LsT", "PROG.QEA"},
      {"PROG.TXT", "PROG.TXT"},
      {"PROG.", "PROG."},
      {"", ".QEL"},
  };
  for (const Case& c : cases) EXPECT_EQ(default_extension(c.in, ".QEL"), c.out) << c.in;
}

}  // namespace
}  // namespace qel
