// The stand-in DOS memory manager: a chain of memory control blocks (MCBs)
// over conventional memory, allocated first fit in 16-byte paragraphs, as
// interrupt 21h functions 48h, 49h and 4Ah do.  Each MCB is the paragraph
// before its block: byte 0 'M' (more follow) or 'Z' (last), word 1 the
// owner's PSP segment (0 = free), word 3 the block size in paragraphs.
#pragma once

#include <cstdint>

namespace qel {

// DOS error numbers the memory functions give.
constexpr uint16_t kDosChainDestroyed = 7;
constexpr uint16_t kDosNotEnoughMemory = 8;
constexpr uint16_t kDosBadBlock = 9;

// Builds one free block from first_mcb up to end_seg (exclusive).
void dos_memory_init(uint16_t first_mcb, uint16_t end_seg);

// The PSP segment new blocks are given as owner (the current process).
void dos_set_owner(uint16_t psp);
uint16_t dos_owner();
// Gives the block at seg to another owner.
void dos_set_block_owner(uint16_t seg, uint16_t psp);
// Releases every block `psp` owns, as DOS does when a process ends.
void dos_release_owned_by(uint16_t psp);

// Function 48h.  Returns the new block's segment, or 0 with *error set and
// *largest the biggest block that could be had.  0 paragraphs give a block
// of no size, which 49h releases like any other.
uint16_t dos_allocate(uint16_t paragraphs, uint16_t* error = nullptr, uint16_t* largest = nullptr);
// Function 49h.
bool dos_release(uint16_t seg, uint16_t* error = nullptr);
// Function 4Ah: grows or shrinks in place; on failure *largest is the most
// the block could grow to.
bool dos_resize(uint16_t seg, uint16_t paragraphs, uint16_t* error = nullptr, uint16_t* largest = nullptr);

// Blocks the run time keeps for itself (its image, tables, heap, stack):
// a program's own release of memory must not reach them.  The mark is
// kept outside emulated memory, so no program can forge it, and goes
// with the block when it is released.
void dos_mark_run_time_block(uint16_t seg);
bool dos_is_run_time_block(uint16_t seg);

// Size of the block at seg in paragraphs (0 if seg is not an allocated block).
uint16_t dos_block_paragraphs(uint16_t seg);
// Largest free block in paragraphs.
uint16_t dos_largest_free();
// Sum of all free blocks in paragraphs.
uint32_t dos_free_paragraphs();

// Test hook: refuse the n-th allocation from now on (1 = the next one);
// 0 switches it off.  Also set from QEL_FAIL_ALLOC at start-up, which has
// the refusal noted on standard error (so a test knows it came).
void dos_fail_allocation(uint32_t nth, bool note = false);

}  // namespace qel
