// The link pass over one module's translated code.
#pragma once

#include <cstdint>

namespace qel {

// The link pass's stack of open constructs lives in this block, allocated
// once at start-up: 8-byte entries (far code position, 32-bit opcode).
constexpr uint32_t kLinkScratchSize = 8000;
constexpr int kLinkStackEntries = int(kLinkScratchSize / 8);
extern uint16_t link_scratch_seg;

struct LinkResult {
  int code = 0;           // 0, or the link error code
  uint16_t position = 0;  // where it failed: the instruction, or the open construct it reports
  int module = 0;         // link_program: the module, 1 for the main program
};

// What a link error code says about the code, for the diagnostics.
const char* link_error_text(int code);

// Walks the code from its first instruction to its END word (at
// code_length), filling in jump targets, entries of tables M, T, U and V,
// the DATA chain and local frame offsets, and checking block nesting.
// Linking linked code again gives the same code.
LinkResult link_module(uint16_t code_seg, uint16_t code_length);

}  // namespace qel
