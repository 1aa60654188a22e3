// Fused forms in the linked code.
//
// After the link pass, fuse_code() walks a module's code and puts, in place
// of an opcode word, the word of a fused form wherever one of the opcode
// list's FUSED runs occurs, and fuses every statement marker with the
// instruction (or run) after it.  Only that one word changes: every other
// word and operand keeps its place, and a jump to a later instruction of a
// run runs what the words there say, so offsets, lengths, jump targets, statement tables,
// errors, RESUME, the statement hook and the trace all see the code as it
// was.  A fused handler reads its operands from their places and leaves
// anything unusual to the run's first instruction.
//
// The code blocks are watched memory (pc/memory.h): a write by the program
// that touches a run puts the run's first word back, so the code goes on
// meaning what its words now say.  QEL_FUSE=off leaves the code unfused.
#pragma once

#include <cstdint>

namespace qel {

// Fuses the linked code of the block at seg:0 (`length` bytes before its
// END word) and watches the block.
void fuse_code(uint16_t seg, uint16_t length);

// Puts back the first words of every run of that block (before it is
// linked again) and stops watching it.
void unfuse_code(uint16_t seg);

// Forgets every fused block without touching it (its memory is released).
void forget_fused_code();

// Whether fused forms are made (QEL_FUSE is not "off" or "0").
bool fusing_enabled();

}  // namespace qel
