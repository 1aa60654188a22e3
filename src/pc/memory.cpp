#include "pc/memory.h"

#include <algorithm>

namespace qel {

alignas(64) uint8_t memory[kMemorySize + kMemorySlack];

void read_block(uint16_t seg, uint16_t off, void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    size_t run = std::min<size_t>(n, 0x10000 - off);
    std::memcpy(out, memory + linear(seg, off), run);
    out += run;
    n -= run;
    off = uint16_t(off + run);
  }
}

void write_block(uint16_t seg, uint16_t off, const void* src, size_t n) {
  auto* in = static_cast<const uint8_t*>(src);
  while (n > 0) {
    size_t run = std::min<size_t>(n, 0x10000 - off);
    std::memcpy(memory + linear(seg, off), in, run);
    in += run;
    n -= run;
    off = uint16_t(off + run);
  }
}

uint64_t peek_wrapping(uint16_t seg, uint16_t off, size_t n) {
  uint64_t v = 0;
  read_block(seg, off, &v, n);
  return v;
}

void poke_wrapping(uint16_t seg, uint16_t off, uint64_t v, size_t n) { write_block(seg, off, &v, n); }

void fill_block(uint16_t seg, uint16_t off, uint8_t v, size_t n) {
  while (n > 0) {
    size_t run = std::min<size_t>(n, 0x10000 - off);
    std::memset(memory + linear(seg, off), v, run);
    n -= run;
    off = uint16_t(off + run);
  }
}

void clear_memory() { std::memset(memory, 0, sizeof memory); }

}  // namespace qel
