// The register record: 52 bytes in the data segment, one cell per
// processor register, that software interrupts and far calls load into the
// processor and store back from it.
#pragma once

#include <cstdint>

#include "pc/interrupts.h"

namespace qel {

// Byte offsets of the cells.  The general registers and the flags have
// 4-byte cells of which only the first two are loaded and stored; the
// spare cells are never written, the free words only by the program.
enum RegisterCell : uint16_t {
  kCellAx = 0,
  kCellBx = 4,
  kCellCx = 8,
  kCellDx = 12,
  kCellSi = 16,
  kCellDi = 20,
  kCellBp = 24,
  kCellSp = 28,
  kCellSpare32 = 32,
  kCellFlags = 36,
  kCellSpare40 = 40,
  kCellDs = 42,
  kCellEs = 44,
  kCellSs = 46,
  kCellFree48 = 48,
  kCellFree50 = 50,
};

// The registers a call starts with: AX to BP, DS and ES from the record;
// SS:SP the machine's processor stack; flags 0202h.
Regs registers_from_record();
// Stores what a call returned: AX to BP, SP, the flags, DS, ES and SS.
void registers_to_record(const Regs& r);

}  // namespace qel
