#include "pc/memory.h"

#include <algorithm>

namespace qel {

// On a page of its own: where the other globals happen to lie never moves
// the emulated memory's cache lines and pages, so timings stay comparable.
alignas(4096) uint8_t memory[kMemorySize + kMemorySlack];

// The blocks below move with memmove: the host buffer a caller hands over
// may itself lie in the emulated memory (a string's characters), where a
// program's bogus addresses can make it overlap the target.
bool planar_window_mapped = false;
void (*planar_window_listener)(bool mapped);

void set_planar_window_mapped(bool mapped) {
  planar_window_mapped = mapped;
  if (planar_window_listener) planar_window_listener(mapped);
}

void read_block(uint16_t seg, uint16_t off, void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    size_t run = std::min<size_t>(n, 0x10000 - off);
    uint32_t lin = linear(seg, off);
    if (hits_planar_window(lin, uint32_t(run)))
      for (size_t i = 0; i < run; i++) out[i] = peek8(seg, uint16_t(off + i));
    else
      std::memmove(out, memory + lin, run);
    out += run;
    n -= run;
    off = uint16_t(off + run);
  }
}

void write_block(uint16_t seg, uint16_t off, const void* src, size_t n) {
  auto* in = static_cast<const uint8_t*>(src);
  while (n > 0) {
    size_t run = std::min<size_t>(n, 0x10000 - off);
    uint32_t lin = linear(seg, off);
    if (hits_planar_window(lin, uint32_t(run)))
      for (size_t i = 0; i < run; i++) poke8(seg, uint16_t(off + i), in[i]);
    else
      std::memmove(memory + lin, in, run);
    in += run;
    n -= run;
    off = uint16_t(off + run);
  }
}

void read_linear(uint32_t lin, void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  lin %= kMemorySize;
  while (n > 0) {
    size_t run = std::min<size_t>(n, kMemorySize - lin);
    if (hits_planar_window(lin, uint32_t(run)))
      for (size_t i = 0; i < run; i++) out[i] = hits_planar_window(lin + uint32_t(i), 1) ? planar_window_read(lin + uint32_t(i)) : memory[lin + i];
    else
      std::memmove(out, memory + lin, run);
    out += run;
    n -= run;
    lin = 0;
  }
}

void write_linear(uint32_t lin, const void* src, size_t n) {
  auto* in = static_cast<const uint8_t*>(src);
  lin %= kMemorySize;
  while (n > 0) {
    size_t run = std::min<size_t>(n, kMemorySize - lin);
    if (hits_planar_window(lin, uint32_t(run))) {
      for (size_t i = 0; i < run; i++) {
        if (hits_planar_window(lin + uint32_t(i), 1)) planar_window_write(lin + uint32_t(i), in[i]);
        else memory[lin + i] = in[i];
      }
    } else {
      std::memmove(memory + lin, in, run);
    }
    in += run;
    n -= run;
    lin = 0;
  }
}

void fill_block(uint16_t seg, uint16_t off, uint8_t v, size_t n) {
  while (n > 0) {
    size_t run = std::min<size_t>(n, 0x10000 - off);
    uint32_t lin = linear(seg, off);
    if (hits_planar_window(lin, uint32_t(run)))
      for (size_t i = 0; i < run; i++) poke8(seg, uint16_t(off + i), v);
    else
      std::memset(memory + lin, v, run);
    n -= run;
    off = uint16_t(off + run);
  }
}

#define WRAPPED_ACCESS(bits)                                                 \
  uint##bits##_t peek##bits##_wrapped(uint16_t seg, uint16_t off) {         \
    uint##bits##_t v;                                                        \
    read_block(seg, off, &v, sizeof v);                                      \
    return v;                                                                \
  }                                                                          \
  void poke##bits##_wrapped(uint16_t seg, uint16_t off, uint##bits##_t v) { \
    write_block(seg, off, &v, sizeof v);                                     \
  }
WRAPPED_ACCESS(16)
WRAPPED_ACCESS(32)
WRAPPED_ACCESS(64)
#undef WRAPPED_ACCESS

void clear_memory() { std::memset(memory, 0, sizeof memory); }

}  // namespace qel
