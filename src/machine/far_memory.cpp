/*
 * Turns byte counts into whole 16-byte paragraphs and gets, resizes and frees blocks by segment
 * through the DOS allocator. New blocks go through allocate_marked, including the one far_resize
 * moves to. The functions report failure as segment 0; TempBlock turns that into a raised error.
 */
#include "machine/far_memory.h"

#include <algorithm>

#include "machine/errors.h"
#include "pc/dos_memory.h"
#include "pc/memory.h"

namespace qel {

namespace {
// Paragraphs for n bytes; more than DOS can give comes out above 0xFFFF.
uint32_t paragraphs(uint32_t bytes) { return (uint64_t(bytes) + 15) / 16; }

uint16_t allocate_marked(uint16_t paragraphs) {
  uint16_t seg = dos_allocate(paragraphs);
  if (seg) dos_mark_run_time_block(seg);
  return seg;
}
}  // namespace

uint16_t far_alloc(uint32_t bytes) {
  uint32_t p = paragraphs(bytes);
  if (p == 0 || p > 0xFFFF) return 0;
  return allocate_marked(uint16_t(p));
}

uint16_t far_alloc_zeroed(uint32_t count, uint32_t size) {
  uint64_t bytes = uint64_t(count) * size;
  if (bytes > 0xFFFFFFFFu) return 0;
  uint16_t seg = far_alloc(uint32_t(bytes));
  if (seg) {
    // Offsets are 16 bits wide, so the fill goes in pieces of at most 64K, the segment rising by
    // 0x1000 each time.
    for (uint32_t done = 0; done < bytes; done += 0x10000)
      fill_block(uint16_t(seg + done / 16), 0, 0, std::min<uint64_t>(0x10000, bytes - done));
  }
  return seg;
}

uint16_t far_resize(uint16_t seg, uint32_t bytes) {
  if (seg == 0) return far_alloc(bytes);
  if (bytes == 0) {
    far_release(seg);
    return 0;
  }
  uint32_t p = paragraphs(bytes);
  if (p > 0xFFFF) return 0;
  if (dos_resize(seg, uint16_t(p))) return seg;
  uint16_t old = dos_block_paragraphs(seg);
  uint16_t fresh = allocate_marked(uint16_t(p));
  if (!fresh) return 0;
  // The smaller size bounds the copy: going from 5 to 3 paragraphs moves 48 bytes.
  uint32_t copy = uint32_t(std::min<uint32_t>(old, p)) * 16;
  std::memmove(memory + linear(fresh, 0), memory + linear(seg, 0), copy);
  dos_release(seg);
  return fresh;
}

void far_release(uint16_t seg) {
  if (seg) dos_release(seg);
}

TempBlock::TempBlock(uint32_t bytes) : seg_(far_alloc(bytes)) {
  if (!seg_) raise(kErrOutOfMemory);
}
TempBlock::~TempBlock() { far_release(seg_); }

}  // namespace qel
