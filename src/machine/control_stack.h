// The control stack: records from offset 0 of the machine stack segment
// upwards, each ending in a 16-bit tag word; csp is the next free byte and
// also the frame pointer of local variables (csp + frame offset).
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "pc/memory.h"

namespace qel {

// Tags of control-stack records.
constexpr uint16_t kTagReturnFrame = 0;
constexpr uint16_t kTagFiller = 2;
constexpr int kReturnFrameSize = 6;

// Bytes of a FOR record (its values and the tag word) by loop variable:
// without STEP it holds the limit, with STEP the step and the limit (a
// byte loop keeps both in one word).
struct ForRecordSize {
  int16_t plain, step;
};
constexpr ForRecordSize kIntForRecord{6, 10}, kWordForRecord{4, 6}, kByteForRecord{4, 4}, kRealForRecord{10, 18};

// Room the processor stack keeps below its top: a call needs this much
// above the control stack, a FOR record kFor... plus its own size.
constexpr int kCallMargin = 2000;
constexpr int kForMargin = 8192;

inline uint16_t cs_word(uint16_t off) { return peek16(M.stack_seg, off); }
inline void set_cs_word(uint16_t off, uint16_t v) { poke16(M.stack_seg, off, v); }
inline uint16_t top_tag() { return cs_word(uint16_t(M.csp - 2)); }

// Far address of the local slot at `frame` bytes from the control-stack top.
inline FarPtr local_address(uint16_t frame) { return far_ptr(M.stack_seg, uint16_t(M.csp + frame)); }

// Pushes a return frame to seg:offset.
inline void push_return_frame(uint16_t seg, uint16_t offset) {
  set_cs_word(M.csp, offset);
  set_cs_word(uint16_t(M.csp + 2), seg);
  set_cs_word(uint16_t(M.csp + 4), kTagReturnFrame);
  M.csp = uint16_t(M.csp + kReturnFrameSize);
}

// The processor-stack pointer after the run entry and after the error trap.
inline uint16_t machine_stack_top() { return uint16_t(M.stack_paragraphs * 16u - 2); }

}  // namespace qel
