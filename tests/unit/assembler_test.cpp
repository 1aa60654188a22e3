/*
 * Checks the assembler and disassembler against code worked out by hand and against each other.
 * Short sources are assembled into a QelFile whose code, statement table and table counts are
 * compared, or they must fail with an exact message. The round-trip test goes from a QelFile to
 * bytes, back through read_qel, to text and through the assembler again, and must end with the
 * same bytes. The tests share no state, so they can run in any order.
 */
#include "assembler.h"

#include <gtest/gtest.h>

#include "disassembler.h"
#include "machine/opcodes.h"
#include "qel_file.h"
#include "startup/program_file.h"

namespace qel {
namespace {

// A failed EXPECT does not end the test, so the file comes back even after an error. That is why
// several tests assert the module count before they index modules.
QelFile assemble_ok(const std::string& src) {
  QelFile f;
  std::string error;
  EXPECT_TRUE(assemble(src, "t.qas", &f, &error)) << error;
  return f;
}

std::string assemble_error(const std::string& src) {
  QelFile f;
  std::string error;
  EXPECT_FALSE(assemble(src, "t.qas", &f, &error));
  return error;
}

// Writes each word low byte first, the order in which module code holds them.
std::vector<uint8_t> words(std::initializer_list<uint16_t> ws) {
  std::vector<uint8_t> b;
  for (uint16_t w : ws) {
    b.push_back(uint8_t(w));
    b.push_back(uint8_t(w >> 8));
  }
  return b;
}

TEST(Assembler, OperandForms) {
  QelFile f = assemble_ok(
      "OP_PUSH_INT long(-2)\n"
      "OP_PUSH_REAL real(1.5)\n"
      "OP_PUSH_WORD 'A'\n"
      "OP_PUSH_WORD 0x1A\n"
      "OP_PUSH_WORD -1\n"
      "#16 7\n");
  ASSERT_EQ(f.modules.size(), 1u);
  // Longs and reals go low word first: -2 becomes FFFE FFFF, and 1.5 becomes three zero words and
  // 3FF8. The word -1 wraps to FFFF, and #16 gives the same opcode as OP_PUSH_WORD.
  EXPECT_EQ(f.modules[0].code, words({4, 0xFFFE, 0xFFFF, 3, 0, 0, 0, 0x3FF8, 16, 65, 16, 0x1A, 16, 0xFFFF, 16, 7}));
}

TEST(Assembler, CountedBlocksArePaddedToWords) {
  QelFile f = assemble_ok("PrintLiteral \"ab\\x01\"\nOP_DATA 0 0 \"\"\n");
  // The length word counts 3 bytes without the zero that pads them to a whole word. An empty text
  // has a zero length and no padding.
  EXPECT_EQ(f.modules[0].code, (std::vector<uint8_t>{0x47, 1, 3, 0, 'a', 'b', 1, 0, 0x9A, 2, 0, 0, 0, 0, 0, 0}));
}

TEST(Assembler, LabelsAreCodeOffsets) {
  QelFile f = assemble_ok("OP_STATEMENT\nhere: OP_JUMP @here\nOP_JUMP @later\nlater:\n");
  // Offsets count bytes: OP_STATEMENT fills 0 and 1, so here is 2; the two jumps take 4 bytes
  // each, so later is 10, resolved although it is declared after its use.
  EXPECT_EQ(f.modules[0].code, words({277, 974, 2, 974, 10}));
}

TEST(Assembler, StatementTableComesFromTheMarkers) {
  QelFile f = assemble_ok("OP_STATEMENT\nOP_PUSH_0\nOP_STATEMENT\nOP_DROP\n");
  EXPECT_EQ(f.modules[0].statement_count, 2);
  // Each entry has 6 bytes and begins with a code offset. Two statements give three entries: 0, 4
  // and a closing one at 8, the length of the code.
  EXPECT_EQ(f.modules[0].statements, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0}));
  QelFile none = assemble_ok("OP_PUSH_0\nOP_DROP\n");
  EXPECT_EQ(none.modules[0].statement_count, 0);
  EXPECT_TRUE(none.modules[0].statements.empty());
}

// The last case names no line because the mismatch belongs to the whole module: a count of 1 needs
// two entries, the second being the closing one.
TEST(Assembler, ErrorsNameTheLine) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"OP_END\nOP_NOPE\n", "t.qas:2: unknown mnemonic OP_NOPE"},
      {"OP_PUSH_INT 1\n", "t.qas:1: OP_PUSH_INT takes 2 operand words (long), got 1"},
      {"OP_PUSH_WORD 70000\n", "t.qas:1: word out of range: 70000"},
      {"PrintLiteral 5\n", "t.qas:1: expected a quoted text, got '5'"},
      {"\n\nPrintLiteral \"abc\n", "t.qas:3: unterminated text"},
      {"OP_JUMP @nowhere\n", "t.qas:1: unknown label nowhere"},
      {".table W 1\n", "t.qas:1: .table: table letter A to V expected"},
      {".module PX\n", "t.qas:1: .module: PR or PS expected"},
      {"#1042\n", "t.qas:1: no opcode #1042"},
      {".statements 1\n.entry 0 00 00 00 00\n", "t.qas: module 1 has 1 .entry lines, .statements asks for 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(assemble_error(c.source), c.message) << c.source;
}

// Names stand for table offsets where the opcode takes an element of their
// table; a variable's name gives both of its words.
TEST(Assembler, NamesForTableElements) {
  struct Case {
    const char* source;
    // An offset is the element's index times its size in that table: b is 1 x 4 in B, y is 1 x 8
    // in A, and there is 1 x 16 among the labels.
    std::vector<uint8_t> code;
  } cases[] = {
      {".var B a b\nOP_LOAD_INT_VAR b\n", words({89, 4, 0})},
      {".var A x y\nOP_COPY_REAL_VAR y x\n", words({213, 8, 0, 0, 0})},
      {".var D w\nOP_STORE_LIT_WORD_VAR 7 w\n", words({220, 7, 0, 0})},
      {".var I flags\nOP_LOAD_FLAG_ELEM flags\n", words({364, 0})},
      {".proc first second\nOP_CALL second 0\n", words({570, 4, 0})},
      {"OP_CALL later 2\n.proc earlier later\n", words({570, 4, 2})},  // names may be used before they are declared
      {".label here there\nOP_GOTO there\nOP_RESUME_LABEL here\n", words({999, 16, 1006, 0})},
      {".var B n\nOP_FOR_INT n\n", words({245, 0, 0, 0})},    // the link pass's words may be left out
      {".var B n\nOP_FOR_INT 0 0 0\n", words({245, 0, 0, 0})},  // or written as numbers
      {".const TEN 10\nOP_PUSH_WORD TEN\nOP_PUSH_INT long(TEN)\n", words({16, 10, 4, 10, 0})},
      {"OP_DATA \"1\"\n", words({666, 0, 0, 1, '1'})},
  };
  for (const Case& c : cases) {
    QelFile f = assemble_ok(c.source);
    ASSERT_EQ(f.modules.size(), 1u) << c.source;
    EXPECT_EQ(f.modules[0].code, c.code) << c.source;
  }
}

TEST(Assembler, TablesHoldTheirNames) {
  QelFile f = assemble_ok(".var B a b c\n.var L names$\n.proc p\n.table B 5\n");
  EXPECT_EQ(f.tables[TABLE_B].count, 5);  // .table may give more
  EXPECT_EQ(f.tables[TABLE_L].count, 1);
  EXPECT_EQ(f.tables[TABLE_M].count, 1);
  // A count may exceed the number of names but not fall below it, and the order of the two
  // directives does not matter.
  EXPECT_EQ(assemble_error(".table B 1\n.var B a b\n"), "t.qas: .table B gives 1 elements for 2 names");
}

TEST(Assembler, MisusedNamesNameTheLine) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {".var B count\nOP_INC_INT_VAR cuont\n", "t.qas:2: unknown name cuont"},
      {".var A x\nOP_LOAD_INT_VAR x\n", "t.qas:2: x is in table A; OP_LOAD_INT_VAR takes var.B there"},
      {".var B n\nOP_CALL n 0\n", "t.qas:2: n is in table B; OP_CALL takes M there"},
      {".var B n\n.proc n\n", "t.qas:2: n declared twice"},
      {".var W n\n", "t.qas:1: .var: table letter A to V expected"},
      {".var B 9lives\n", "t.qas:1: '9lives' is not a name"},
      {"OP_PUSH_INT\n", "t.qas:1: OP_PUSH_INT takes 2 operand words (long), got 0"},
      {".var B n\nOP_STORE_LIT_INT_VAR n\n", "t.qas:2: OP_STORE_LIT_INT_VAR takes 4 operand words (long var.B), got 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(assemble_error(c.source), c.message) << c.source;
}

TEST(Assembler, PositionsGiveTheSourceLineOfEachInstruction) {
  QelFile f;
  std::string error;
  AssemblyInfo info;
  ASSERT_TRUE(assemble("; a comment\nOP_STATEMENT\nOP_PUSH_INT long(1)\n.module PS\n  OP_DROP\n", "t", &f, &error, &info));
  ASSERT_EQ(info.positions.size(), 3u);
  EXPECT_EQ(source_line(info.positions, 1, 0), 2);
  // The long push covers offsets 2 to 7, so offset 4 still maps to its line.
  EXPECT_EQ(source_line(info.positions, 1, 4), 3);  // inside the instruction at 2
  EXPECT_EQ(source_line(info.positions, 2, 0), 5);
  // Modules count from 1; there is no module 3, and 0 stands for no known line.
  EXPECT_EQ(source_line(info.positions, 3, 0), 0);
}

// Every opcode is known to both tools by its name.
TEST(Assembler, EveryOpcodeByName) {
  for (int op = 0; op < kOpcodeCount; op++) {
    std::string line = op_info[op].name;
    // Zero or more is the number of operand words, -1 a counted text alone, and -2 two words
    // followed by a counted text.
    int8_t n = op_info[op].operands;
    if (n == -2) line += " 0 0";
    if (n < 0) line += " \"x\"";
    for (int i = 0; i < n; i++) line += " 0";
    QelFile f = assemble_ok(line + "\n");
    ASSERT_EQ(f.modules.size(), 1u);
    EXPECT_EQ(f.modules[0].code[0] | f.modules[0].code[1] << 8, op) << line;
    std::string text = disassemble(f);
    // The character after the name, a line end or a space, keeps a longer name with the same
    // beginning from matching.
    EXPECT_NE(text.find(std::string("    ") + op_info[op].name + (n == 0 ? "\n" : " ")), std::string::npos) << text;
  }
}

// A file that uses everything the format allows still round-trips.
TEST(Disassembler, UnusualFilesRoundTrip) {
  QelFile f;
  f.header[0] = 0xD1;
  f.tables[3].count = 7;
  // The count and the data are independent here: 7 elements but only 3 bytes, which must survive
  // as they are.
  f.tables[3].data = {1, 2, 3};
  f.has_dt = true;
  f.dt.assign(26, 0xEE);
  QelModule m;
  m.tag = 'S';
  // The text has length 1 but its pad byte is 41h, not zero. The final 4 is OP_PUSH_INT, which
  // wants two operand words and finds one and a stray byte.
  m.code = words({327, 1, 0x4141, 1042, 4, 1});  // odd text with a nonzero pad, a non-opcode, cut operands
  m.code.push_back(0x77);                        // odd code length
  m.extra = {9, 9};
  m.statement_count = 1;
  m.statements = {0, 0, 1, 2, 3, 4, 5, 0, 6, 7, 8, 9};
  f.modules.push_back(m);
  f.modules.push_back(QelModule{});
  f.tail = {'X', 'Y', 0};
  std::vector<uint8_t> bytes = write_qel(f);
  QelFile back;
  std::string error;
  ASSERT_TRUE(read_qel(bytes, &back, &error)) << error;
  std::string text = disassemble(back);
  QelFile again;
  ASSERT_TRUE(assemble(text, "dis", &again, &error)) << error << "\n" << text;
  EXPECT_EQ(write_qel(again), bytes) << text;
}

TEST(Disassembler, RejectsFilesThatAreNotWhole) {
  QelFile f = assemble_ok("PrintLiteral \"abc\"\n");
  std::vector<uint8_t> bytes = write_qel(f);
  // Dropping 5 bytes cuts into the code itself, as the expected message shows.
  bytes.resize(bytes.size() - 5);
  QelFile back;
  std::string error;
  EXPECT_FALSE(read_qel(bytes, &back, &error));
  EXPECT_NE(error.find("module code cut short"), std::string::npos) << error;
}

}  // namespace
}  // namespace qel
