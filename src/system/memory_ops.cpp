// Blocks of conventional memory taken straight from DOS (48h, 49h, 4Ah).
// Paragraph counts are worked out without wrapping: a request DOS could
// never grant is refused here rather than cut to 16 bits, and the blocks
// the run time keeps for itself cannot be released or resized by a program.
#include "machine/errors.h"
#include "machine/machine.h"
#include "pc/dos_memory.h"
#include "pc/interrupts.h"

namespace qel {

namespace {

constexpr int32_t kFailedResize = -65536;

// (size + 15) div 16 for a size of 0 or more, in 64 bits.
uint64_t paragraphs_for(int32_t size) { return (uint64_t(uint32_t(size)) + 15) / 16; }

Regs dos_memory(uint8_t function, uint16_t bx, uint16_t es = 0) {
  Regs r;
  r.ax = uint16_t(function << 8);
  r.bx = bx;
  r.es = es;
  call_interrupt(0x21, r);
  return r;
}

}  // namespace

// 924: size → far address; a negative size → the largest free block in bytes.
void op_mem_alloc() {
  int32_t size = slot_int(slot());
  if (size < 0) {
    Regs r = dos_memory(0x48, 0xFFFF);
    set_slot_int(slot(), r.carry() ? int32_t(r.bx) * 16 : 0);
    return;
  }
  uint64_t paragraphs = paragraphs_for(size);
  if (paragraphs > 0xFFFF) raise(kErrOutOfMemory);
  Regs r = dos_memory(0x48, uint16_t(paragraphs));
  if (r.carry()) raise(-int(r.ax));
  set_slot_far(slot(), far_ptr(r.ax, 0));
}

// 925: far address → an integer of no meaning.
void op_mem_free() {
  uint16_t seg = far_seg(slot_far(slot()));
  if (dos_is_run_time_block(seg)) raise(-int(kDosBadBlock));
  Regs r = dos_memory(0x49, 0, seg);
  if (r.carry()) raise(-int(r.ax));
  set_slot_int(slot(), 0);
}

// 926: far address, size → 0, or -65536 plus the DOS error code.
void op_mem_resize() {
  int32_t size = pop_int();
  uint16_t seg = far_seg(slot_far(slot()));
  uint64_t paragraphs = size < 0 ? 0x10000 : paragraphs_for(size);
  int32_t result = 0;
  if (dos_is_run_time_block(seg)) {
    result = kFailedResize + kDosBadBlock;
  } else if (paragraphs > 0xFFFF) {
    result = kFailedResize + kDosNotEnoughMemory;
  } else {
    Regs r = dos_memory(0x4A, uint16_t(paragraphs), seg);
    if (r.carry()) result = kFailedResize + r.ax;
  }
  set_slot_int(slot(), result);
}

}  // namespace qel
