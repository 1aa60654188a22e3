// Calls of the stand-in DOS (interrupt 21h) that several opcode families
// make: names in DS:DX, directory searches and the disk transfer area.
#pragma once

#include <cstdint>

#include "pc/interrupts.h"
#include "pc/memory.h"

namespace qel {

// Function `ax` with DS:DX at `name` (0: none).
Regs dos_call(uint16_t ax, FarPtr name = 0);
// 4Eh: the first entry matching the pattern with the attribute; carry set
// when none.  4Fh: the next.
Regs dos_find_first(FarPtr pattern, uint16_t attribute);
inline Regs dos_find_next() { return dos_call(0x4F00); }
// 1Ah and 2Fh.
inline void dos_set_dta(FarPtr dta) { dos_call(0x1A00, dta); }
FarPtr dos_get_dta();

// Offsets in a search's record in the transfer area.
constexpr uint16_t kFindAttribute = 21, kFindTime = 22, kFindDate = 24, kFindSize = 26, kFindName = 30;
constexpr uint8_t kAttributeDirectory = 0x10;

}  // namespace qel
