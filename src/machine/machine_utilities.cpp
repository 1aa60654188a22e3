// Opcodes that act on the machine itself: its stack size, the saved long,
// the debugger breakpoint, the exit code, a 16-byte block onto the value
// stack, and the break question on the program's behalf.
#include "machine/break_question.h"
#include "machine/control_stack.h"
#include "machine/data_segment.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "pc/interrupts.h"

namespace qel {

namespace {
constexpr uint32_t kSmallestMachineStack = 8000;

// `saved_long` is the first four bytes of the base slot of the value
// stack, which is never read as a value.
uint8_t* saved_long() { return ds_ptr(M.value_stack_base); }
}  // namespace

// Only with an empty control stack; the new stack starts empty too.
void op_set_stack_size() {
  if (M.csp != 0) raise(kErrNotInProcOrFor);
  uint32_t n = uint32_t(pop_int());
  if (n >> 16) n = 65535;
  if (n < kSmallestMachineStack) n = kSmallestMachineStack;
  far_release(M.stack_seg);
  uint16_t seg = far_alloc(n);
  if (!seg) {
    n = kSmallestMachineStack;
    seg = far_alloc(n);
  }
  if (!seg) {
    // The old segment is still free and large enough: take it back.
    M.stack_seg = far_alloc(uint32_t(M.stack_paragraphs) * 16);
    raise(kErrOutOfMemory);
  }
  M.stack_seg = seg;
  M.stack_paragraphs = uint16_t((n + 15) / 16);
  M.sp = uint16_t(n);
}

void op_save_long() {
  std::memcpy(saved_long(), slot(), 4);
  drop_slots();
}

void op_restore_long() {
  push_slot();
  std::memcpy(slot(), saved_long(), 4);
}

// Interrupt 3 with the value in DX:AX; without a debugger it returns at once.
void op_breakpoint() {
  uint32_t v = uint32_t(pop_int());
  Regs r;
  r.ax = uint16_t(v);
  r.dx = uint16_t(v >> 16);
  call_interrupt(3, r);
}

void op_exit_code() { exit_runtime(uint16_t(pop_int())); }

void op_load_block16() {
  FarPtr at = slot_far(slot());
  uint8_t block[16];
  read_block(far_seg(at), far_off(at), block, 16);
  push_slot();
  std::memcpy(slot(), block, 8);
  push_slot();
  std::memcpy(slot(), block + 8, 8);
}

void op_stop_question() {
  if (ask_stop_question()) throw MachineStop{};
}

}  // namespace qel
