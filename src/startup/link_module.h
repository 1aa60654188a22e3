// The link pass over one module's translated code.
#pragma once

#include <cstdint>

namespace qel {

// The link pass's stack of open constructs lives in this block, allocated
// once at start-up.
constexpr uint32_t kLinkScratchSize = 8000;
extern uint16_t link_scratch_seg;

// Walks the code from its first instruction to its END word, filling in
// what the compiler left to the linker; returns 0 or a link error code.
int link_module(uint16_t code_seg);

}  // namespace qel
