// The opcode list's synopses against the rest of the list and against the
// handlers: the operand words they name are the operand counts, their
// variables are the link classes' tables, and the stack effects they give
// are what the handlers do to the value stack.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "machine/control_stack.h"
#include "machine/data_segment.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "machine/opcodes.h"
#include "pc/pc_boot.h"
#include "startup/symbol_tables.h"
#include "values/string_heap.h"

namespace qel {
namespace {

std::vector<std::string> items(std::string_view list) {
  std::vector<std::string> out;
  std::istringstream in{std::string(list)};
  for (std::string item; in >> item;) out.push_back(item);
  return out;
}

TEST(OpcodeList, SynopsesNameTheOperandWords) {
  for (int op = 0; op < kOpcodeCount; op++) {
    const OpInfo& info = op_info[op];
    Synopsis s = split_synopsis(info.synopsis);
    ASSERT_FALSE(s.text.empty()) << info.name << ": " << info.synopsis;
    OperandSpec specs[kMaxOperandSpecs];
    int n = operand_specs(op, specs, kMaxOperandSpecs);
    int words = 0;
    bool text = false;
    std::string tables;
    for (int i = 0; i < n; i++) {
      words += specs[i].words();
      text |= specs[i].kind == OperandSpec::text;
      EXPECT_TRUE(specs[i].kind != OperandSpec::text || i == n - 1) << info.name;
      if (specs[i].kind == OperandSpec::variable) tables += specs[i].letter;
    }
    int8_t count = info.operands;
    EXPECT_EQ(words, count >= 0 ? count : count == -2 ? 2 : 0) << info.name << ": " << info.synopsis;
    EXPECT_EQ(text, count < 0) << info.name;
    // The variables of an opcode the link pass makes local are those of its class.
    uint8_t cls = info.link_class;
    if (cls >= 1 && cls <= 6) {
      EXPECT_EQ(tables, std::string(1, char('A' + cls - 1))) << info.name;
    } else if (cls >= 65 && cls <= 70) {
      EXPECT_EQ(tables, std::string(2, char('A' + cls - 65))) << info.name;
    }
    for (const std::string& item : items(std::string(s.before) + " " + std::string(s.after)))
      EXPECT_TRUE(item == "..." || std::isalpha((unsigned char)item[0])) << info.name << ": " << item;
  }
}

// Runs each opcode of the families that only compute (numbers, strings,
// scalar variables) on slots made from its synopsis (2 for an integer, 2.0
// for a real, "ab" for a string, a scratch block's address for an address)
// and compares the value stack's change with the synopsis.  Operand words
// are 0: the first element of each table.  An opcode these values make
// fail (a domain error, say) is left out; most are not.
class StackEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_boot({});
    init_string_heap();
    pending_events = 0;
    M.stack_paragraphs = 1024;
    M.stack_seg = far_alloc_zeroed(1024, 16);
    clear_symbol_table_descriptors();
    for (int t = 0; t < kTableCount; t++) symbol_tables[t] = {far_alloc_zeroed(16, kElementSize[t]), 16, 16};
    fill_empty_strings(table_seg(TABLE_F), 16);
    scratch_ = far_ptr(far_alloc_zeroed(4, 16), 0);
  }
  void TearDown() override { clear_symbol_table_descriptors(); }

  // The change of the value stack's depth, or false when the opcode failed.
  bool run(int op, const Synopsis& s, int* change) {
    std::vector<uint16_t> code;
    auto push_words = [&](std::initializer_list<uint16_t> ws) { code.insert(code.end(), ws); };
    for (const std::string& item : items(s.before)) {
      char kind = item.back();
      if (kind == '#') push_words({Op::OP_PUSH_REAL, 0, 0, 0, 0x4000});
      else if (kind == '$') push_words({Op::OP_PUSH_STR_LIT, 2, 'a' | 'b' << 8});
      else if (kind == '@') push_words({Op::OP_PUSH_INT, far_off(scratch_), far_seg(scratch_)});
      else push_words({Op::OP_PUSH_INT, 2, 0});
    }
    code.push_back(uint16_t(op));
    int8_t count = op_info[op].operands;
    if (count < 0) {
      code.insert(code.end(), size_t(count == -2 ? 2 : 0), 0);
      push_words({2, 'a' | 'b' << 8});
    } else {
      code.insert(code.end(), size_t(count), 0);
    }
    code.push_back(kWordReturnToHost);
    uint16_t seg = far_alloc_zeroed(1, 2 * uint32_t(code.size()) + 2);
    for (size_t i = 0; i < code.size(); i++) poke16(seg, uint16_t(2 * i), code[i]);
    M.sp = machine_stack_top();
    M.csp = M.statement_csp = M.procedure_base = 0;
    M.vsp = M.value_stack_base = kDsValueStack;
    try {
      run_instructions(seg, 0);
      *change = value_stack_depth() - int(items(s.before).size());
    } catch (const RunError&) {
      far_release(seg);
      return false;
    }
    far_release(seg);
    release_all_temporaries();
    return true;
  }

  FarPtr scratch_ = 0;
};

TEST_F(StackEffects, AgreeWithTheHandlers) {
  const OpGroup computing[] = {OpGroup::reals, OpGroup::integers, OpGroup::strings, OpGroup::scalars,
                               OpGroup::functions};
  int checked = 0;
  for (int op = 0; op < kOpcodeCount; op++) {
    const OpInfo& info = op_info[op];
    bool family = false;
    for (OpGroup g : computing) family |= info.group == g;
    Synopsis s = split_synopsis(info.synopsis);
    std::string effect = std::string(s.before) + " " + std::string(s.after);
    OperandSpec specs[kMaxOperandSpecs];
    int n = operand_specs(op, specs, kMaxOperandSpecs);
    bool jumps = false;
    for (int i = 0; i < n; i++) jumps |= specs[i].kind == OperandSpec::jump;
    if (!family || !info.built || !s.effect_known || jumps || effect.find("...") != std::string::npos) continue;
    int change = 0;
    if (!run(op, s, &change)) continue;
    EXPECT_EQ(change, int(items(s.after).size()) - int(items(s.before).size()))
        << info.name << ": ( " << s.before << " -- " << s.after << " )";
    checked++;
  }
  EXPECT_GT(checked, 350);  // most of those families
}

}  // namespace
}  // namespace qel
