// Fused forms in linked code: which words the fuse pass writes, that every
// other word stays, and that a write into a run, made any way, puts the
// run's first word back; and the inline ends of watched memory.
#include "machine/fused_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "assembler.h"
#include "machine/dispatch.h"
#include "machine/far_memory.h"
#include "pc/memory.h"
#include "pc/pc_boot.h"
#include "qel_file.h"
#include "startup/link_module.h"
#include "startup/modules.h"
#include "startup/program_image.h"
#include "startup/start_up.h"
#include "startup/symbol_tables.h"
#include "values/variable_access.h"

namespace qel {
namespace {

// s = s + a, then a statement that only prints: two fused statements.
constexpr const char* kProgram = R"(.table B 2
  s1: OP_STATEMENT
  load: OP_LOAD_INT_VAR 0 0
  add: OP_ADD_INT_VAR 4 0
  s2: OP_STATEMENT
  PrintNewline
)";

class FusedCode : public ::testing::Test {
 protected:
  virtual const char* program() const { return kProgram; }
  void SetUp() override {
    pc_boot({});
    clear_symbol_table_descriptors();
    link_scratch_seg = far_alloc(kLinkScratchSize);
    QelFile file;
    std::string error;
    ASSERT_TRUE(assemble(program(), "test", &file, &error, &labels_)) << error;
    ProgramImage image = parse_program(write_qel(file));
    ASSERT_EQ(image.status, ImageStatus::ok) << image.problem;
    install_program(image);
    ASSERT_EQ(link_program(), 0);
  }
  void TearDown() override { release_program(); }

  uint16_t code() const { return first_module().code_seg(); }
  uint16_t at(const char* label) const { return labels_.at(label); }
  uint16_t word(const char* label) const { return peek16(code(), at(label)); }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b(first_module().code_length() + 2u);
    read_block(code(), 0, b.data(), b.size());
    return b;
  }

  std::map<std::string, uint16_t> labels_;
};

const uint16_t kRun = fused_word(Fused::ADD_VAR_TO_VAR);

// FOR i = 1 TO 3: s = s + i: NEXT, the body and its NEXT one run with a
// statement marker inside.
constexpr const char* kLoop = R"(.table B 2
  OP_STATEMENT
  OP_PUSH_1
  OP_PUSH_3
  OP_FOR_INT 0 0 0
  s1: OP_STATEMENT
  load: OP_LOAD_INT_VAR 0 0
  add: OP_ADD_INT_VAR 4 0
  s2: OP_STATEMENT
  next: OP_NEXT_INT 0 0 0
)";
class FusedLoop : public FusedCode {
  const char* program() const override { return kLoop; }
};

TEST_F(FusedCode, TheFirstWordOfEachRunChangesAndNoOther) {
  EXPECT_EQ(word("s1"), statement_word(kRun));
  EXPECT_EQ(word("load"), kRun);
  EXPECT_EQ(word("add"), Op::OP_ADD_INT_VAR);
  EXPECT_EQ(word("s2"), statement_word(Op::PrintNewline));
  EXPECT_EQ(opcode_of_word(word("s1")), Op::OP_STATEMENT);
  EXPECT_EQ(opcode_of_word(word("load")), Op::OP_LOAD_INT_VAR);
  EXPECT_EQ(opcode_of_word(word("s2")), Op::OP_STATEMENT);
  EXPECT_EQ(peek16(code(), uint16_t(at("add") + 2)), 4);  // operands stay

  std::vector<uint8_t> fused = bytes();
  unfuse_code(code());
  EXPECT_EQ(word("s1"), Op::OP_STATEMENT);
  EXPECT_EQ(word("load"), Op::OP_LOAD_INT_VAR);
  EXPECT_EQ(word("s2"), Op::OP_STATEMENT);
  ASSERT_EQ(link_program(), 0);  // linking again fuses the same way
  EXPECT_EQ(bytes(), fused);
}

// Each way a write reaches memory: the accessors, block writes and fills,
// and inline hot-handler stores that are out of reach near watched code.
struct Write {
  const char* how;
  std::function<void(uint16_t seg, uint16_t off)> write;
};
const Write kWrites[] = {
    {"poke16", [](uint16_t seg, uint16_t off) { poke16(seg, off, 8); }},
    {"poke32", [](uint16_t seg, uint16_t off) { poke32(seg, off, peek32(seg, off)); }},
    {"poke8", [](uint16_t seg, uint16_t off) { poke8(seg, off, 8); }},
    {"write_block", [](uint16_t seg, uint16_t off) { uint8_t b[3] = {8, 0, 0}; write_block(seg, off, b, 3); }},
    {"fill_block", [](uint16_t seg, uint16_t off) { fill_block(seg, off, 0, 1); }},
    {"copy_far", [](uint16_t seg, uint16_t off) { copy_far(far_ptr(seg, off), far_ptr(seg, off), 2); }},
};

TEST_F(FusedCode, AWriteIntoARunPutsTheFirstWordsOfTheRunsItTouchesBack) {
  for (const Write& w : kWrites) {
    SCOPED_TRACE(w.how);
    SetUp();
    w.write(code(), uint16_t(at("add") + 2));  // the update's variable operand
    EXPECT_EQ(word("s1"), Op::OP_STATEMENT);
    EXPECT_EQ(word("load"), Op::OP_LOAD_INT_VAR);
    EXPECT_EQ(word("s2"), statement_word(Op::PrintNewline));  // not touched
    TearDown();
  }
}

// A run's handler reads none of the words after its first, so the
// instructions inside a run start runs of their own (for the jumps that
// land there), and a write into the inner one puts back both.
TEST_F(FusedLoop, InstructionsInsideARunStartRunsOfTheirOwn) {
  const uint16_t loop = fused_word(Fused::ADD_VAR_TO_VAR_NEXT);
  EXPECT_EQ(word("s1"), statement_word(loop));
  EXPECT_EQ(word("load"), loop);
  EXPECT_EQ(word("add"), Op::OP_ADD_INT_VAR);
  EXPECT_EQ(word("s2"), statement_word(Op::OP_NEXT_INT));
  EXPECT_EQ(word("next"), Op::OP_NEXT_INT);
  poke16(code(), uint16_t(at("next") + 2), 0);  // the NEXT's variable operand
  EXPECT_EQ(word("s1"), Op::OP_STATEMENT);
  EXPECT_EQ(word("load"), Op::OP_LOAD_INT_VAR);
  EXPECT_EQ(word("s2"), Op::OP_STATEMENT);
}

TEST_F(FusedCode, AWriteOverARunsWordKeepsWhatWasWritten) {
  poke16(code(), at("load"), Op::OP_PUSH_0);
  EXPECT_EQ(word("load"), Op::OP_PUSH_0);
  EXPECT_EQ(word("s1"), Op::OP_STATEMENT);
}

TEST_F(FusedCode, WritesOutsideTheRunsChangeNothing) {
  uint16_t end = first_module().code_length();
  poke16(code(), end, Op::OP_END);  // the END word after the code
  EXPECT_EQ(word("s1"), statement_word(kRun));
  EXPECT_EQ(word("s2"), statement_word(Op::PrintNewline));
}

TEST(WatchedMemory, InlineAccessesStopShortOfWatchedParagraphs) {
  constexpr uint16_t kEnd = 0x10000 - 7;
  watch_paragraphs(0x5000, 2, true);
  EXPECT_EQ(inline_end[0x5000], 0);       // inside: nothing inline
  EXPECT_EQ(inline_end[0x5001], 0);
  EXPECT_EQ(inline_end[0x4FFF], 16 - 7);  // a paragraph below: 9 offsets for 8 bytes
  EXPECT_EQ(inline_end[0x4F00], 0x1000 - 7);
  EXPECT_EQ(inline_end[0x4000], kEnd);  // 64 KB away: only the segment's end
  EXPECT_EQ(inline_end[0x5002], kEnd);
  EXPECT_TRUE(touches_watched(linear(0x4FFF, 15), 2));
  EXPECT_FALSE(touches_watched(linear(0x4FFF, 0), 16));
  EXPECT_TRUE(beyond_inline_end(0x4FFF, 9, 1));
  EXPECT_FALSE(beyond_inline_end(0x4FFF, 8, 8));
  EXPECT_TRUE(beyond_inline_end(0x4FFF, 1, 16));  // a 16-byte access from offset 1 reaches it
  watch_paragraphs(0x5000, 2, false);
  EXPECT_EQ(inline_end[0x5000], kEnd);
  EXPECT_EQ(inline_end[0x4FFF], kEnd);
  EXPECT_FALSE(any_watched);
}

}  // namespace
}  // namespace qel
