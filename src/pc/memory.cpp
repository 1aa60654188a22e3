#include "pc/memory.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace qel {

// On a page of its own: where the other globals happen to lie never moves
// the emulated memory's cache lines and pages, so timings stay comparable.
alignas(4096) uint8_t memory[kMemorySize + kMemorySlack];

// The blocks below move with memmove: the host buffer a caller hands over
// may itself lie in the emulated memory (a string's characters), where a
// program's bogus addresses can make it overlap the target.
bool planar_window_mapped = false;
void (*planar_window_listener)(bool mapped);

namespace {
uint8_t watched[kParagraphs];
// The watched paragraphs lie in [watched_from, watched_to): most writes are
// told from them by that alone.
uint32_t watched_from = kParagraphs, watched_to = 0;
constexpr uint16_t kSegmentEnd = 0x10000 - 7;
constexpr std::array<uint16_t, 0x10000> unwatched_ends() {
  std::array<uint16_t, 0x10000> ends{};
  for (auto& e : ends) e = kSegmentEnd;
  return ends;
}

// After a write of n bytes at lin.
inline void note_write(uint32_t lin, size_t n) {
  if (any_watched && touches_watched(lin, uint32_t(n))) watch_listener(lin, uint32_t(n));
}
}  // namespace

constinit std::array<uint16_t, 0x10000> inline_end = unwatched_ends();
bool any_watched = false;
void (*watch_listener)(uint32_t lin, uint32_t n);

bool touches_watched(uint32_t lin, uint32_t n) {
  if (n == 0) return false;
  uint32_t first = lin >> 4, last = std::min(lin + n - 1, kMemorySize - 1) >> 4;
  if (last < watched_from || first >= watched_to) return false;
  for (uint32_t p = std::max(first, watched_from); p <= last && p < watched_to; p++)
    if (watched[p]) return true;
  return false;
}

// A segment's inline end is the distance to the first watched paragraph
// at or above it, less the 7 bytes an 8-byte access needs past its offset.
// Only the segments whose 64 KB reach the changed paragraphs change.
void watch_paragraphs(uint32_t first, uint32_t count, bool watch) {
  uint32_t end = std::min(first + count, kParagraphs);
  if (first >= end) return;
  for (uint32_t p = first; p < end; p++) watched[p] = watch;
  uint32_t from = std::min(watched_from, first), to = std::max(watched_to, end);
  watched_from = kParagraphs, watched_to = 0;
  for (uint32_t p = from; p < to; p++) {
    if (!watched[p]) continue;
    watched_from = std::min(watched_from, p);
    watched_to = p + 1;
  }
  any_watched = watched_to != 0;
  uint32_t next = end;  // the first watched paragraph at or above seg
  while (next < kParagraphs && next < end + 0x1000 && !watched[next]) next++;
  if (next == kParagraphs || next == end + 0x1000) next = kParagraphs + 0x1000;
  uint32_t lowest = first > 0x1000 ? first - 0x1000 : 0;
  for (uint32_t seg = end; seg-- > lowest;) {
    if (watched[seg]) next = seg;
    if (seg > 0xFFFF) continue;
    uint32_t room = std::min<uint32_t>((next - seg) * 16, 0x10000);
    inline_end[seg] = uint16_t(room < 7 ? 0 : std::min<uint32_t>(room - 7, kSegmentEnd));
  }
}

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
    note_write(lin, run);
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
    note_write(lin, run);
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
void poke8_watched(uint16_t seg, uint16_t off, uint8_t v) { write_block(seg, off, &v, 1); }
WRAPPED_ACCESS(16)
WRAPPED_ACCESS(32)
WRAPPED_ACCESS(64)
#undef WRAPPED_ACCESS

void clear_memory() {
  static bool written = false;  // the host hands the array over zeroed
  if (written) std::memset(memory, 0, sizeof memory);
  written = true;
}

}  // namespace qel
