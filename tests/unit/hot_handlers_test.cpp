// Hot handlers where their inline form must give way to the full one: a
// variable, loop variable, local or array descriptor whose bytes run past
// the end of their segment wrap to its start.  The tables and the machine
// stack here are whole 64 KB segments, so the wrapped bytes are theirs.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "machine/dispatch.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "pc/pc_boot.h"
#include "startup/symbol_tables.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {
namespace {

constexpr uint16_t kEnd = 0xFFFE;  // a 4-byte variable here has 2 bytes at the start

class HotHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_boot({});
    init_string_heap();
    array_lower_bound = 0;
    pending_events = 0;
    M.stack_paragraphs = 4096;
    M.stack_seg = far_alloc_zeroed(4096, 16);
    for (int t : {TABLE_A, TABLE_B, TABLE_D, TABLE_K}) {
      uint16_t count = uint16_t(0x10000 / kElementSize[t] - 1);
      symbol_tables[t] = {far_alloc_zeroed(4096, 16), count, count};
    }
  }
  void TearDown() override { clear_symbol_table_descriptors(); }

  // Runs the words as a program from offset 0 of a code block of its own.
  void run(std::initializer_list<uint16_t> words) {
    uint16_t seg = far_alloc_zeroed(1, 2 * uint32_t(words.size()) + 2);
    uint16_t off = 0;
    for (uint16_t w : words) {
      poke16(seg, off, w);
      off = uint16_t(off + 2);
    }
    poke16(seg, off, Op::OP_END);
    run_program(seg, 0);
  }
  static int32_t stack_int(int slot) { return slot_int(ds_ptr(uint16_t(kDsValueStack + 8 * slot))); }
  static uint16_t seg(int table) { return table_seg(table); }
};

TEST_F(HotHandlers, VariablesWrapAtTheSegmentEnd) {
  run({Op::OP_STORE_LIT_INT_VAR, 0x3344, 0x1122, kEnd, 0,  // B FFFE := 11223344h
       Op::OP_PUSH_1, Op::OP_ADD_INT_VAR, kEnd, 0,         // + 1
       Op::OP_LOAD_INT_VAR, kEnd, 0,                       // pushed
       Op::OP_COPY_INT_VAR, kEnd, 0, 8, 0,                 // B 8 := B FFFE
       Op::OP_STORE_LIT_WORD_VAR, 0x1234, 0xFFFF, 0,       // D FFFF
       Op::OP_STORE_LIT_REAL_VAR, 0, 0, 0, 0x4000, 0xFFFC, 0,  // A FFFC := 2
       Op::OP_INC_REAL_VAR, 0xFFFC, 0});
  EXPECT_EQ(peek16(seg(TABLE_B), kEnd), 0x3345);
  EXPECT_EQ(peek16(seg(TABLE_B), 0), 0x1122);
  EXPECT_EQ(stack_int(1), 0x11223345);
  EXPECT_EQ(peek32(seg(TABLE_B), 8), 0x11223345u);
  EXPECT_EQ(peek8(seg(TABLE_D), 0xFFFF), 0x34);
  EXPECT_EQ(peek8(seg(TABLE_D), 0), 0x12);
  EXPECT_EQ(peek16(seg(TABLE_A), 2), 0x4008);  // 3.0, its top word at offset 2
}

TEST_F(HotHandlers, OperandsWrapAtTheCodeSegmentEnd) {
  // A 4-word real and a 2-word integer whose last words are at offset 0.
  uint16_t code = far_alloc_zeroed(4096, 16);
  auto place = [&](uint16_t off, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
      poke16(code, off, w);
      off = uint16_t(off + 2);
    }
  };
  place(0xFFF8, {Op::OP_PUSH_REAL, 0x4444, 0x3333, 0x2222});
  place(0x0000, {0x1111, Op::OP_END});
  run_program(code, 0xFFF8);
  EXPECT_EQ(slot_bits(ds_ptr(uint16_t(kDsValueStack + 8))), 0x1111222233334444ull);
  place(0xFFFC, {Op::OP_PUSH_INT, 0x5678});
  place(0x0000, {0x1234, Op::OP_END});
  run_program(code, 0xFFFC);
  EXPECT_EQ(stack_int(1), 0x12345678);
}

TEST_F(HotHandlers, ALoopVariableWrapsAtTheSegmentEnd) {
  run({Op::OP_PUSH_INT, 0, 1, Op::OP_PUSH_INT, 2, 1,
       Op::OP_FOR_INT, kEnd, 0, 36,             // 12: FOR B FFFE = 10000h TO 10002h
       Op::OP_LOAD_INT_VAR, kEnd, 0,            // 20: body
       Op::OP_ADD_INT_VAR, 8, 0,                //     B 8 += B FFFE
       Op::OP_NEXT_INT, kEnd, 0, 20});          // 28: NEXT; 36: END
  EXPECT_EQ(peek32(seg(TABLE_B), 8), 3u * 0x10000 + 3);
  EXPECT_EQ(peek16(seg(TABLE_B), kEnd), 3);
  EXPECT_EQ(peek16(seg(TABLE_B), 0), 1);  // 10003h
}

TEST_F(HotHandlers, ALocalWrapsAtTheStackSegmentEnd) {
  run({Op::OP_PUSH_INT, 0x5678, 0x1234, Op::OP_STORE_INT_VAR_LOCAL, 0, kEnd,
       Op::OP_LOAD_INT_VAR_LOCAL, 0, kEnd});
  EXPECT_EQ(peek16(M.stack_seg, 0), 0x1234);
  EXPECT_EQ(stack_int(1), 0x12345678);
}

// The descriptor's element count runs from FFFE to 0001; the array is in
// chunks, so the count has a high word to lose.
TEST_F(HotHandlers, AnArrayDescriptorWrapsAtTheSegmentEnd) {
  run({Op::OP_PUSH_INT, uint16_t(69999), 1, Op::OP_DIM_BYTE, 0xFFFC,
       Op::OP_PUSH_INT, uint16_t(69000), 1, Op::OP_PUSH_INT, 77, 0, Op::OP_STORE_BYTE_ELEM, 0xFFFC,
       Op::OP_PUSH_INT, uint16_t(69000), 1, Op::OP_LOAD_BYTE_ELEM, 0xFFFC});
  EXPECT_EQ(peek16(seg(TABLE_K), 0), 1);  // high word of the count 70000
  EXPECT_EQ(stack_int(1), 77);
}

#ifdef QEL_CHECK_REGISTERS
// While a hot handler holds the registers, M's are stale: the sanitizer
// build stops on any helper that reads them.
TEST(HotRegisters, HelpersOnStaleRegistersStop) {
  EXPECT_DEATH(
      {
        HotRegs r = HotRegs::load();
        (void)r;
        fetch_word();
      },
      "hot handler holds them");
}
#endif

}  // namespace
}  // namespace qel
