// The stand-in PC's address space: 1 MB of real-mode memory and the 64 KB
// above it that segment FFFFh reaches.  Every program-visible byte lives
// here and is addressed as segment:offset; nothing a program sees is a host
// pointer.  A far address is packed as a 32-bit value with the offset in the
// low word and the segment in the high word, which is also how it lies in a
// value-stack slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qel {

constexpr uint32_t kMemorySize = 0x110000;
// A multi-byte access at FFFF:FFFF may run a few bytes past the end, and a
// fused run's operands (machine/fused_code.h) some more.
constexpr uint32_t kMemorySlack = 256;
extern uint8_t memory[kMemorySize + kMemorySlack];

using FarPtr = uint32_t;

constexpr FarPtr far_ptr(uint16_t seg, uint16_t off) { return (uint32_t(seg) << 16) | off; }
constexpr uint16_t far_seg(FarPtr p) { return uint16_t(p >> 16); }
constexpr uint16_t far_off(FarPtr p) { return uint16_t(p); }
constexpr uint32_t linear(uint16_t seg, uint16_t off) { return (uint32_t(seg) << 4) + off; }
constexpr uint32_t linear(FarPtr p) { return linear(far_seg(p), far_off(p)); }

// Host view of seg:off.  Only for accesses known to stay inside the segment
// (and the memory array); the accessors below wrap offsets as the PC does.
inline uint8_t* host_ptr(uint16_t seg, uint16_t off) { return memory + linear(seg, off); }
inline uint8_t* host_ptr(FarPtr p) { return memory + linear(p); }

// The EGA/VGA's planar graphics memory is not RAM: while a planar mode maps
// it at A000:0000, every access there reaches the card's graphics
// controller (pc/video_card.h), which works the four planes and latches.
// The accessors below route such accesses; host_ptr does not.
extern bool planar_window_mapped;
// Maps or unmaps the window, and tells the listener (the machine, which
// keeps handlers for each case).
void set_planar_window_mapped(bool mapped);
extern void (*planar_window_listener)(bool mapped);
constexpr uint32_t kPlanarWindow = 0xA0000;
uint8_t planar_window_read(uint32_t lin);
void planar_window_write(uint32_t lin, uint8_t v);
inline bool hits_planar_window(uint32_t lin, uint32_t n) {
  return planar_window_mapped && lin + n > kPlanarWindow && lin < kPlanarWindow + 0x10000;
}

// Watched memory: paragraphs whose every write the machine must hear of,
// because it keeps fused forms of the code there (machine/fused_code.h).
// `watch_listener` is told of each write that touches a watched paragraph,
// after the write.
constexpr uint32_t kParagraphs = kMemorySize / 16;
void watch_paragraphs(uint32_t first, uint32_t count, bool watch);
extern void (*watch_listener)(uint32_t lin, uint32_t n);
// Whether n bytes at lin touch a watched paragraph.
bool touches_watched(uint32_t lin, uint32_t n);
extern bool any_watched;

// For each segment, the first offset at which an access of up to 8 bytes
// is not one plain host access: it would run past the segment's end
// (0xFFF9 then) or reach a watched paragraph.  The accessors below and the
// hot handlers' inline forms test their offset against it.
extern std::array<uint16_t, 0x10000> inline_end;
inline bool beyond_inline_end(uint16_t seg, uint16_t off, uint32_t n) {
  return off + (n > 8 ? n - 8 : 0) >= inline_end[seg];
}

inline uint8_t peek8(uint16_t seg, uint16_t off) {
  uint32_t lin = linear(seg, off);
  if (hits_planar_window(lin, 1)) [[unlikely]] return planar_window_read(lin);
  return memory[lin];
}
void poke8_watched(uint16_t seg, uint16_t off, uint8_t v);
inline void poke8(uint16_t seg, uint16_t off, uint8_t v) {
  uint32_t lin = linear(seg, off);
  if (hits_planar_window(lin, 1)) [[unlikely]] return planar_window_write(lin, v);
  if (off >= inline_end[seg]) [[unlikely]] return poke8_watched(seg, off, v);
  memory[lin] = v;
}

// Multi-byte accesses: an access that runs past offset FFFFh wraps to the
// start of the same segment.
void read_block(uint16_t seg, uint16_t off, void* dst, size_t n);
void write_block(uint16_t seg, uint16_t off, const void* src, size_t n);

// Whether an n-byte access at seg:off can be one host copy.
inline bool plain_access(uint16_t seg, uint16_t off, uint32_t n) {
  return off <= 0x10000 - n && !hits_planar_window(linear(seg, off), n);
}
// The same for a write, which must also stay clear of watched memory (n <= 8).
inline bool plain_write(uint16_t seg, uint16_t off, uint32_t n) {
  return off < inline_end[seg] && !hits_planar_window(linear(seg, off), n);
}

// The accesses that are not plain, out of line so that the plain ones
// stay a test and a move.
uint16_t peek16_wrapped(uint16_t seg, uint16_t off);
uint32_t peek32_wrapped(uint16_t seg, uint16_t off);
uint64_t peek64_wrapped(uint16_t seg, uint16_t off);
void poke16_wrapped(uint16_t seg, uint16_t off, uint16_t v);
void poke32_wrapped(uint16_t seg, uint16_t off, uint32_t v);
void poke64_wrapped(uint16_t seg, uint16_t off, uint64_t v);

inline uint16_t peek16(uint16_t seg, uint16_t off) {
  if (!plain_access(seg, off, 2)) [[unlikely]] return peek16_wrapped(seg, off);
  uint16_t v;
  std::memcpy(&v, memory + linear(seg, off), 2);
  return v;
}
inline void poke16(uint16_t seg, uint16_t off, uint16_t v) {
  if (!plain_write(seg, off, 2)) [[unlikely]] return poke16_wrapped(seg, off, v);
  std::memcpy(memory + linear(seg, off), &v, 2);
}
inline uint32_t peek32(uint16_t seg, uint16_t off) {
  if (!plain_access(seg, off, 4)) [[unlikely]] return peek32_wrapped(seg, off);
  uint32_t v;
  std::memcpy(&v, memory + linear(seg, off), 4);
  return v;
}
inline void poke32(uint16_t seg, uint16_t off, uint32_t v) {
  if (!plain_write(seg, off, 4)) [[unlikely]] return poke32_wrapped(seg, off, v);
  std::memcpy(memory + linear(seg, off), &v, 4);
}
inline uint64_t peek64(uint16_t seg, uint16_t off) {
  if (!plain_access(seg, off, 8)) [[unlikely]] return peek64_wrapped(seg, off);
  uint64_t v;
  std::memcpy(&v, memory + linear(seg, off), 8);
  return v;
}
inline void poke64(uint16_t seg, uint16_t off, uint64_t v) {
  if (!plain_write(seg, off, 8)) [[unlikely]] return poke64_wrapped(seg, off, v);
  std::memcpy(memory + linear(seg, off), &v, 8);
}

inline uint8_t peek8(FarPtr p) { return peek8(far_seg(p), far_off(p)); }
inline void poke8(FarPtr p, uint8_t v) { poke8(far_seg(p), far_off(p), v); }
inline uint16_t peek16(FarPtr p) { return peek16(far_seg(p), far_off(p)); }
inline void poke16(FarPtr p, uint16_t v) { poke16(far_seg(p), far_off(p), v); }
inline uint32_t peek32(FarPtr p) { return peek32(far_seg(p), far_off(p)); }
inline void poke32(FarPtr p, uint32_t v) { poke32(far_seg(p), far_off(p), v); }
inline uint64_t peek64(FarPtr p) { return peek64(far_seg(p), far_off(p)); }
inline void poke64(FarPtr p, uint64_t v) { poke64(far_seg(p), far_off(p), v); }

// Accesses by linear address: byte i is at lin + i, advancing across
// segment ends, and the address wraps from the top of the address space to
// 0, so no access leaves the emulated memory.
void read_linear(uint32_t lin, void* dst, size_t n);
void write_linear(uint32_t lin, const void* src, size_t n);

// Fill n bytes at seg:off with v, wrapping inside the segment.
void fill_block(uint16_t seg, uint16_t off, uint8_t v, size_t n);

// Clears the whole address space (start of a run, or a fresh fuzz input);
// the first time it finds it as the host gave it, all zero.
void clear_memory();

}  // namespace qel
