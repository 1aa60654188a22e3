// The dispatch loop and the statement marker, driven directly.
#include <gtest/gtest.h>

#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/events.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "pc/bios_keyboard.h"
#include "pc/interrupts.h"
#include "pc/pc_boot.h"
#include "machine/interrupt_hooks.h"

namespace qel {
namespace {

uint16_t code_block(std::initializer_list<uint16_t> words) {
  uint16_t seg = far_alloc_zeroed(1, 256);
  uint16_t off = 0;
  for (uint16_t w : words) {
    poke16(seg, off, w);
    off = uint16_t(off + 2);
  }
  return seg;
}

class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_boot({});
    M.stack_paragraphs = 1024;
    M.stack_seg = far_alloc(16384);
    pending_events = 0;
  }
};

TEST_F(Machine, RunsToEndAndRestoresTheCaller) {
  uint16_t seg = code_block({Op::OP_PUSH_3, Op::OP_PUSH_INT, 5, 0, Op::OP_DROP, Op::OP_END});
  run_program(seg, 0);
  // The run left one slot on the stack; the caller's registers are back.
  EXPECT_EQ(slot_int(ds_ptr(kDsValueStack + 8)), 3);
}

TEST_F(Machine, BreakActsAtTheNextStatementMarker) {
  install_interrupt_hooks();
  // The break question finds no key: as qelrun does, that stops the run.
  set_end_of_input_handler([] { raise(kErrStopped); });
  uint16_t seg = code_block({Op::OP_PUSH_1, kWordReturnToHost, Op::OP_STATEMENT, Op::OP_PUSH_2, kWordReturnToHost});
  Regs r;
  call_interrupt(0x1B, r);  // Ctrl-Break, as the keyboard raises it
  EXPECT_EQ(pending_events, EV_BREAK);
  run_instructions(seg, 0);  // nothing happens in the middle of a statement
  EXPECT_EQ(pending_events, EV_BREAK);
  try {
    run_instructions(seg, 4);
    FAIL() << "the break did not stop the run";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, -128);
  }
  EXPECT_EQ(pending_events, 0);
  restore_interrupt_hooks();
}

TEST_F(Machine, ShiftCtrlAltOnATimerTickRequestsABreak) {
  install_interrupt_hooks();
  Regs r;
  poke8(0x40, 0x17, 0x0C);  // Ctrl + Alt only
  call_interrupt(0x1C, r);
  EXPECT_EQ(pending_events, 0);
  poke8(0x40, 0x17, 0x0E);  // with Left Shift
  call_interrupt(0x1C, r);
  EXPECT_EQ(pending_events, EV_BREAK);
  r.ax = 0;
  call_interrupt(0x24, r);  // the critical-error hook fails the call
  EXPECT_EQ(r.al(), 3);
  restore_interrupt_hooks();
  EXPECT_EQ(get_vector(0x1B), stub_address(0x1B));
}

TEST_F(Machine, ErrorsCarryTheStatementPosition) {
  uint16_t seg = code_block({Op::OP_STATEMENT, Op::OP_PUSH_1, Op::OP_STATEMENT, Op::OP_PUSH_INT, 300, 0, Op::OP_ERROR});
  try {
    run_program(seg, 0);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 44);  // the low byte of 300
    EXPECT_EQ(errors.last_error, 44);
    EXPECT_EQ(errors.position_seg, seg);
    EXPECT_EQ(errors.position_off, 6);
  }
}

TEST(ErrorTable, FirstEntryWins) {
  EXPECT_STREQ(error_text(2), "Overflow");
  EXPECT_STREQ(error_text(-15), "Drive illegal");
  EXPECT_STREQ(error_text(128), "Stopped");
  EXPECT_EQ(error_text(92), nullptr);
  EXPECT_EQ(error_text(0), nullptr);
  EXPECT_EQ(error_table[error_table_size - 1].code, 0);
}

}  // namespace
}  // namespace qel
