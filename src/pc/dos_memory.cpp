/*
 * Keeps the DOS memory arena as a chain of headers stored in emulated memory, so each operation
 * reads the chain afresh by walking up from first_mcb with next_mcb. Allocation checks the whole
 * chain, merges free neighbours as it walks and splits the first block that fits; release and
 * resize first look their block up with find_block. dos_memory_init must run before anything else,
 * since it sets the arena bounds and writes the first header. Run-time marks sit beside the chain,
 * indexed by block segment, and are cleared on release.
 */
#include "pc/dos_memory.h"

#include <algorithm>
#include <cstdio>
#include <bitset>

#include "pc/memory.h"

namespace qel {

namespace {

uint16_t first_mcb;
uint16_t arena_end;
uint16_t owner_psp = 8;       // "DOS" until the run-time names its PSP
uint32_t fail_countdown = 0;  // 0: never refuse
bool note_refusal = false;
std::bitset<0x10000> run_time_blocks;

// Holds just the header's segment; the fields are read from emulated memory at each call, so a
// copy of an Mcb sees what another has written.
struct Mcb {
  uint16_t seg;
  char kind() const { return char(peek8(seg, 0)); }
  uint16_t owner() const { return peek16(seg, 1); }
  uint16_t size() const { return peek16(seg, 3); }
  uint16_t block() const { return uint16_t(seg + 1); }
  // Kept in 32 bits so that a damaged size cannot wrap past FFFFh and look like a lower segment;
  // next_mcb then catches it against arena_end.
  uint32_t next_seg() const { return uint32_t(seg) + 1 + size(); }
  void set(char kind, uint16_t owner, uint16_t size) const {
    poke8(seg, 0, uint8_t(kind));
    poke16(seg, 1, owner);
    poke16(seg, 3, size);
    fill_block(seg, 5, 0, 11);
  }
};

// The MCB after m, or false if m is the last one; a broken chain (bad
// signature, a block reaching past the arena) sets *broken.
bool next_mcb(Mcb m, Mcb* next, bool* broken) {
  // A 'Z' ends the walk without an error. Otherwise the next header lies at least one paragraph
  // higher and below arena_end, so the walk ends even on a damaged chain. As m is passed by value,
  // callers may give the same variable as *next.
  if (m.kind() == 'Z') return false;
  uint32_t n = m.next_seg();
  if (m.kind() != 'M' || n >= arena_end) {
    *broken = true;
    return false;
  }
  *next = Mcb{uint16_t(n)};
  if (next->kind() != 'M' && next->kind() != 'Z') {
    *broken = true;
    return false;
  }
  return true;
}

// Merges the free blocks that directly follow the free block m.
void merge_following(Mcb m, bool* broken) {
  Mcb n{};
  while (next_mcb(m, &n, broken) && n.owner() == 0) {
    // The swallowed header counts as space: 10 and 5 paragraphs become 10 + 1 + 5 = 16. Taking n's
    // kind passes on the 'Z' when n was the last block.
    m.set(n.kind(), 0, uint16_t(m.size() + 1 + n.size()));
  }
}

// Cuts block m down to `size` paragraphs; the rest becomes a free block.
void split(Mcb m, uint16_t size, uint16_t owner) {
  if (m.size() > size) {
    // Cutting 100 paragraphs to 40 puts the new header at m.seg + 41 with size 59. It is written
    // before m changes, because its kind and size come from m's old header.
    Mcb rest{uint16_t(m.seg + 1 + size)};
    rest.set(m.kind(), 0, uint16_t(m.size() - size - 1));
    m.set('M', owner, size);
  } else {
    m.set(m.kind(), owner, m.size());
  }
}

bool find_block(uint16_t seg, Mcb* out, bool* broken) {
  Mcb m{first_mcb};
  do {
    if (m.block() == seg) {
      *out = m;
      return true;
    }
  } while (next_mcb(m, &m, broken));
  return false;
}

bool chain_intact() {
  bool broken = false;
  Mcb m{first_mcb};
  if (m.kind() != 'M' && m.kind() != 'Z') return false;
  while (next_mcb(m, &m, &broken)) {}
  return !broken;
}

void fail(uint16_t* error, uint16_t code) {
  if (error) *error = code;
}

}  // namespace

void dos_memory_init(uint16_t first, uint16_t end_seg) {
  first_mcb = first;
  arena_end = end_seg;
  run_time_blocks.reset();
  // The header takes one paragraph itself: from 1000h to A000h the free block has 8FFFh.
  Mcb{first}.set('Z', 0, uint16_t(end_seg - first - 1));
}

void dos_set_owner(uint16_t psp) { owner_psp = psp; }
uint16_t dos_owner() { return owner_psp; }

void dos_set_block_owner(uint16_t seg, uint16_t psp) {
  bool broken = false;
  Mcb m{};
  if (find_block(seg, &m, &broken)) poke16(m.seg, 1, psp);
}

// Leaves the freed blocks unmerged; the next allocation joins neighbours as it walks past them.
void dos_release_owned_by(uint16_t psp) {
  bool broken = false;
  Mcb m{first_mcb};
  do {
    if (m.owner() == psp) {
      m.set(m.kind(), 0, m.size());
      run_time_blocks[m.block()] = false;
    }
  } while (next_mcb(m, &m, &broken));
}

void dos_fail_allocation(uint32_t nth, bool note) {
  fail_countdown = nth;
  note_refusal = note;
}

namespace {
uint16_t allocate(uint16_t paragraphs, uint16_t* error, uint16_t* largest, bool refuse) {
  if (largest) *largest = 0;
  if (!chain_intact()) return fail(error, kDosChainDestroyed), 0;
  bool broken = false;
  uint16_t best = 0;
  Mcb m{first_mcb};
  do {
    // In a do-while, continue goes to the condition, so the walk still moves on.
    if (m.owner() != 0) continue;
    merge_following(m, &broken);
    if (!refuse && m.size() >= paragraphs) {
      split(m, paragraphs, owner_psp);
      return m.block();
    }
    best = std::max(best, m.size());
  } while (next_mcb(m, &m, &broken));
  if (largest) *largest = best;
  fail(error, broken ? kDosChainDestroyed : kDosNotEnoughMemory);
  return 0;
}
}  // namespace

uint16_t dos_allocate(uint16_t paragraphs, uint16_t* error, uint16_t* largest) {
  // With nth = 3 two calls count down to 1 and the third reaches 0 and is refused; from then on
  // the first test stops the countdown.
  bool refuse = fail_countdown != 0 && --fail_countdown == 0;
  if (refuse && note_refusal) std::fputs("qelrun: QEL_FAIL_ALLOC refuses this allocation\n", stderr);
  return allocate(paragraphs, error, largest, refuse);
}

bool dos_release(uint16_t seg, uint16_t* error) {
  bool broken = false;
  Mcb m{};
  if (!find_block(seg, &m, &broken)) return fail(error, broken ? kDosChainDestroyed : kDosBadBlock), false;
  m.set(m.kind(), 0, m.size());
  run_time_blocks[seg] = false;
  return true;
}

void dos_mark_run_time_block(uint16_t seg) { run_time_blocks[seg] = true; }
bool dos_is_run_time_block(uint16_t seg) { return run_time_blocks[seg]; }

bool dos_resize(uint16_t seg, uint16_t paragraphs, uint16_t* error, uint16_t* largest) {
  bool broken = false;
  Mcb m{};
  if (largest) *largest = 0;
  if (!find_block(seg, &m, &broken)) return fail(error, broken ? kDosChainDestroyed : kDosBadBlock), false;
  uint16_t owner = m.owner(), old_size = m.size();
  if (paragraphs > old_size) {
    // Take in the free blocks behind it, then give back what is not needed.
    uint32_t room = m.size();
    Mcb n{};
    while (next_mcb(m, &n, &broken) && n.owner() == 0) {
      room += 1 + n.size();
      // The header must grow at each step, since next_mcb finds the following block from the size
      // stored there.
      m.set(n.kind(), owner, uint16_t(room));
    }
    if (room < paragraphs) {
      if (largest) *largest = uint16_t(room);
      // Growing 10 paragraphs into a free 5 gives room 16; if that is too little, the split
      // restores the 10 and a free 5.
      split(m, old_size, owner);
      return fail(error, kDosNotEnoughMemory), false;
    }
  }
  split(m, paragraphs, owner);
  return true;
}

uint16_t dos_block_paragraphs(uint16_t seg) {
  bool broken = false;
  Mcb m{};
  if (!find_block(seg, &m, &broken) || m.owner() == 0) return 0;
  return m.size();
}

uint16_t dos_largest_free() {
  uint16_t largest = 0, error = 0;
  // Goes past dos_allocate so that the refusal countdown is not used up; refuse keeps even a
  // fitting block from being taken.
  allocate(0xFFFF, &error, &largest, true);
  return largest;
}

uint32_t dos_free_paragraphs() {
  bool broken = false;
  uint32_t total = 0;
  Mcb m{first_mcb};
  do {
    // Headers are not counted, so two free neighbours add up to one less than they give once
    // merged.
    if (m.owner() == 0) total += m.size();
  } while (next_mcb(m, &m, &broken));
  return total;
}

}  // namespace qel
