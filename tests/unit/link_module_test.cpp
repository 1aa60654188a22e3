// The link pass on assembled code in emulated memory: what it writes into
// instructions and tables, and that linking again changes nothing.
#include "startup/link_module.h"

#include <gtest/gtest.h>

#include "assembler.h"
#include "machine/data_chain.h"
#include "machine/dispatch.h"
#include "machine/far_memory.h"
#include "machine/opcodes.h"
#include "pc/pc_boot.h"
#include "qel_file.h"
#include "startup/modules.h"
#include "startup/program_image.h"
#include "startup/start_up.h"
#include "startup/symbol_tables.h"

namespace qel {
namespace {

class LinkPass : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_boot({});
    clear_symbol_table_descriptors();
    link_scratch_seg = far_alloc(kLinkScratchSize);
  }

  void load(const std::string& source) {
    QelFile file;
    std::string error;
    ASSERT_TRUE(assemble(source, "test", &file, &error, &labels_)) << error;
    ProgramImage image = parse_program(write_qel(file));
    ASSERT_EQ(image.status, ImageStatus::ok) << image.problem;
    install_program(image);
  }

  uint16_t code() const { return first_module().code_seg(); }
  // Word `index` of the instruction at the label; the instruction's own
  // word (index 0) as the opcode it runs, whether fused or not.
  uint16_t word(const std::string& label, int index = 0) const {
    uint16_t w = peek16(code(), uint16_t(labels_.at(label) + 2 * index));
    return index == 0 ? uint16_t(opcode_of_word(w)) : w;
  }
  std::vector<uint8_t> code_bytes() const {
    Module m = first_module();
    std::vector<uint8_t> b(m.code_length() + 2u);
    read_block(m.code_seg(), 0, b.data(), b.size());
    return b;
  }

  std::map<std::string, uint16_t> labels_;
};

TEST_F(LinkPass, NextBecomesTheNextOfItsFor) {
  load(R"(.table B 1
    OP_PUSH_1
    OP_PUSH_2
    OP_PUSH_1
    for: OP_FOR_INT_STEP 0 0 0
    body: OP_STATEMENT
    next: OP_NEXT_INT 0 0 0
    after: OP_STATEMENT
  )");
  ASSERT_EQ(link_program(), 0);
  EXPECT_EQ(word("next"), Op::OP_NEXT_INT_STEP);
  EXPECT_EQ(word("for", 3), labels_["after"]);  // loop exit
  EXPECT_EQ(word("next", 3), labels_["body"]);  // loop body
}

// Locals are addressed from the control-stack top, so inside a FOR the
// frame offset of the same local is smaller by the FOR record.
TEST_F(LinkPass, FrameOffsetsInsideAForLoop) {
  load(R"(.table B 3
    .table M 2
    OP_END_RUN
    OP_PROCEDURE 0 0 0
    OP_LOCAL_INT 4 0
    OP_LOCAL_INT 8 0
    before: OP_LOAD_INT_VAR 4 0
    OP_PUSH_1
    OP_PUSH_2
    for: OP_FOR_INT 8 0 0
    inside: OP_LOAD_INT_VAR 4 0
    global: OP_LOAD_INT_VAR 0 0
    OP_PUSH_1
    OP_PUSH_2
    OP_PUSH_1
    inner: OP_FOR_REAL_STEP 0 0 0
    deep: OP_LOAD_INT_VAR 4 0
    OP_NEXT_REAL 0 0 0
    next: OP_NEXT_INT 8 0 0
    after: OP_LOAD_INT_VAR 4 0
    OP_END_PROC
    OP_PROCEDURE 4 0 0
    other: OP_LOAD_INT_VAR 4 0
    OP_END_PROC
  )");
  symbol_tables[TABLE_A].read_count = 1;
  ASSERT_EQ(link_program(), 0);
  EXPECT_EQ(word("before"), Op::OP_LOAD_INT_VAR_LOCAL);
  EXPECT_EQ(int16_t(word("before", 2)), -6);
  EXPECT_EQ(word("for"), Op::OP_FOR_INT_LOCAL);
  EXPECT_EQ(int16_t(word("for", 2)), -12);
  EXPECT_EQ(int16_t(word("inside", 2)), -6 - 6);
  EXPECT_EQ(word("global"), Op::OP_LOAD_INT_VAR);
  EXPECT_EQ(word("global", 2), 0);
  EXPECT_EQ(int16_t(word("deep", 2)), -6 - 6 - 18);
  EXPECT_EQ(word("next"), Op::OP_NEXT_INT_LOCAL);
  EXPECT_EQ(int16_t(word("next", 2)), -12 - 6);
  EXPECT_EQ(int16_t(word("after", 2)), -6);
  // The procedure header receives the size of its locals.
  EXPECT_EQ(int16_t(peek16(code(), 8)), -12);
  // A LOCAL of one procedure is global again in the next.
  EXPECT_EQ(word("other"), Op::OP_LOAD_INT_VAR);
  EXPECT_EQ(word("other", 2), 0);
}

// A single-line function inside a procedure has locals of its own; the
// procedure's come back after it, and normal execution jumps over it.
TEST_F(LinkPass, SingleLineFunctionInsideAProcedure) {
  load(R"(.table B 2
    .table M 1
    .table T 1
    OP_END_RUN
    OP_PROCEDURE 0 0 0
    OP_LOCAL_INT 0 0
    jump: OP_JUMP 0
    fn: OP_DEF_FN 0 1 0
    OP_PARAM_INT 4 0
    fn_x: OP_LOAD_INT_VAR 0 0
    fn_y: OP_LOAD_INT_VAR 4 0
    OP_RETURN_2
    after: OP_LOAD_INT_VAR 0 0
    y: OP_LOAD_INT_VAR 4 0
    OP_END_PROC
  )");
  ASSERT_EQ(link_program(), 0);
  EXPECT_EQ(word("jump", 1), labels_["after"]);
  EXPECT_EQ(int16_t(word("fn", 3)), -6);
  EXPECT_EQ(word("fn_x"), Op::OP_LOAD_INT_VAR);
  EXPECT_EQ(word("fn_y"), Op::OP_LOAD_INT_VAR_LOCAL);
  EXPECT_EQ(word("after"), Op::OP_LOAD_INT_VAR_LOCAL);
  EXPECT_EQ(int16_t(word("after", 2)), -6);
  EXPECT_EQ(word("y"), Op::OP_LOAD_INT_VAR);
  EXPECT_EQ(peek32(table_seg(TABLE_T), 0), far_ptr(code(), labels_["fn"] + 8));
}

TEST_F(LinkPass, LinkingTwiceGivesTheSameCode) {
  load(R"(.table B 2
    .table M 1
    .table V 1
    .table T 1
    OP_STATEMENT
    OP_PUSH_1
    OP_IF 0
    OP_ELSE 0
    OP_PUSH_1
    OP_ELSEIF 0
    OP_ENDIF
    OP_WHILE_TOP
    OP_PUSH_1
    OP_WHILE_TEST 0
    OP_PUSH_1
    OP_IF 0
    OP_PUSH_1
    OP_EXIT_IF 0
    OP_ENDIF
    OP_WEND 0
    OP_PUSH_1
    OP_SELECT 0
    OP_CASE_END 0
    OP_PUSH_1
    OP_CASE_NEXT 0
    OP_CASE_END 0
    OP_PUSH_2
    OP_CASE_TO
    OP_PUSH_3
    OP_CASE_NEXT 0
    OP_CASE_ELSE 0
    OP_END_SELECT
    OP_DATA 0 0 "1,2"
    OP_LABEL 0
    OP_END_RUN
    OP_PROCEDURE 0 0 0
    OP_LOCAL_INT 4 0
    OP_PUSH_1
    OP_PUSH_2
    OP_FOR_INT 4 0 0
    OP_PUSH_1
    OP_EXIT_IF 0
    OP_NEXT_INT 4 0 0
    OP_JUMP 0
    OP_DEF_FN 0 0 0
    OP_PARAM_INT 4 0
    OP_LOAD_INT_VAR 4 0
    OP_RETURN_2
    OP_LOAD_INT_VAR 4 0
    OP_END_PROC
  )");
  ASSERT_EQ(link_program(), 0);
  std::vector<uint8_t> once = code_bytes();
  ASSERT_EQ(link_program(), 0);
  EXPECT_EQ(code_bytes(), once);
}

TEST_F(LinkPass, ExitBecomesTheExitOfItsLoop) {
  load(R"(.table B 1
    OP_PUSH_1
    OP_PUSH_2
    OP_FOR_INT 0 0 0
    OP_PUSH_1
    OP_IF 0
    OP_PUSH_1
    exit_for: OP_EXIT_IF 0
    OP_ENDIF
    OP_NEXT_INT 0 0 0
    after_next: OP_WHILE_TOP
    OP_PUSH_1
    OP_WHILE_TEST 0
    OP_PUSH_1
    OP_IF 0
    OP_PUSH_1
    exit_while: OP_EXIT_FOR_IF 0
    OP_ENDIF
    OP_WEND 0
    after_wend: OP_STATEMENT
  )");
  ASSERT_EQ(link_program(), 0);
  EXPECT_EQ(word("exit_for"), Op::OP_EXIT_FOR_IF);
  EXPECT_EQ(word("exit_for", 1), labels_["after_next"]);
  EXPECT_EQ(word("exit_while"), Op::OP_EXIT_IF);
  EXPECT_EQ(word("exit_while", 1), labels_["after_wend"]);
}

TEST_F(LinkPass, ProceduresLabelsAndData) {
  load(R"(.table M 1
    .table V 2
    d1: OP_DATA 0 0 "1"
    OP_LABEL 16
    first: OP_STATEMENT
    OP_END_RUN
    OP_PROCEDURE 0 0 0
    entry: OP_LOCAL_REAL 0 0
    OP_PUSH_1
    OP_PUSH_2
    OP_FOR_INT 0 0 0
    OP_LABEL 0
    inside: OP_STATEMENT
    OP_NEXT_INT 0 0 0
    OP_END_PROC
    d2: OP_DATA 0 0 "2"
  )");
  symbol_tables[TABLE_A].read_count = 1;
  symbol_tables[TABLE_B].read_count = 1;
  ASSERT_EQ(link_program(), 0);
  uint16_t m = table_seg(TABLE_M), v = table_seg(TABLE_V);
  EXPECT_EQ(peek32(m, 0), far_ptr(code(), labels_["entry"]));
  // Label 1: before the procedure, behind the first DATA statement.
  EXPECT_EQ(peek32(v, 16), far_ptr(code(), labels_["first"]));
  EXPECT_EQ(peek32(v, 20), far_ptr(code(), labels_["d1"] + 2));
  // Label 0: inside a FOR in the procedure with one real local.
  EXPECT_EQ(peek32(v, 0), far_ptr(code(), labels_["inside"]));
  EXPECT_EQ(int16_t(peek16(v, 8)), -10 - 6);
  EXPECT_EQ(int16_t(peek16(v, 10)), -10);
  EXPECT_EQ(int16_t(peek16(v, 12)), -6);
  // The chain: head -> d1 -> d2 -> end.
  EXPECT_EQ(peek32(kDataChainHead), far_ptr(code(), labels_["d1"] + 2));
  EXPECT_EQ(peek32(code(), uint16_t(labels_["d1"] + 2)), far_ptr(code(), labels_["d2"] + 2));
  EXPECT_EQ(peek32(code(), uint16_t(labels_["d2"] + 2)), 0u);
}

}  // namespace
}  // namespace qel
