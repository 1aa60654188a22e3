// The run time's four helpers for memory from DOS: blocks of whole
// paragraphs, addressed by their segment (offset 0).  0 is the null block.
// Every block they give is marked as the run time's own (pc/dos_memory.h).
#pragma once

#include <cstdint>

namespace qel {

// n bytes rounded up to paragraphs; 0 bytes, or a refusal, gives 0.
uint16_t far_alloc(uint32_t bytes);
// count * size bytes, zero-filled.
uint16_t far_alloc_zeroed(uint32_t count, uint32_t size);
// Changes the size, in place when DOS allows, else by allocating, copying
// and releasing.  Gives 0 when memory is lacking (the old block stays) and
// releases the block when the new size is 0.  A null block is allocated.
uint16_t far_resize(uint16_t seg, uint32_t bytes);
void far_release(uint16_t seg);

// A scratch block from DOS, given back when it goes out of scope (error
// paths included).  Error -8 when DOS refuses it.
class TempBlock {
 public:
  explicit TempBlock(uint32_t bytes);
  ~TempBlock();
  TempBlock(const TempBlock&) = delete;
  TempBlock& operator=(const TempBlock&) = delete;
  uint16_t seg() const { return seg_; }

 private:
  uint16_t seg_;
};

}  // namespace qel
