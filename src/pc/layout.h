// Where things sit in the stand-in PC's first megabyte.
#pragma once

#include <cstdint>

namespace qel {

constexpr uint16_t kVectorSeg = 0x0000;     // interrupt vector table, 256 far pointers
constexpr uint16_t kBiosDataSeg = 0x0040;   // BIOS data area
constexpr uint16_t kEmsManagerSeg = 0x00F0; // expanded-memory manager: device header and entry
constexpr uint16_t kFirstMcbSeg = 0x0100;   // first memory control block of the DOS arena
constexpr uint16_t kPspSeg = kFirstMcbSeg + 1;  // the run-time's program segment prefix
constexpr uint16_t kPspParagraphs = 0x10;
constexpr uint16_t kDataSeg = kPspSeg + kPspParagraphs;  // the run-time's 64 KB data segment
constexpr uint16_t kDataParagraphs = 0x1000;
constexpr uint16_t kConventionalEnd = 0xA000;  // first segment the DOS arena does not reach

constexpr uint16_t kGraphicsSeg = 0xA000;   // EGA/VGA graphics memory
constexpr uint16_t kMonoTextSeg = 0xB000;   // monochrome text / Hercules
constexpr uint16_t kColorTextSeg = 0xB800;  // colour text / CGA
constexpr uint16_t kVideoBiosSeg = 0xC000;  // video BIOS (EGA/VGA fonts)
constexpr uint16_t kEmsFrameSeg = 0xE000;   // expanded-memory page frame, four 16 KB pages
constexpr uint16_t kBiosSeg = 0xF000;       // system BIOS

// Each interrupt vector points at a four-byte service stub in the BIOS
// segment; vector n's stub is at kServiceStubOffset + 4 * n and further
// stubs follow for the run-time's own interrupt handlers.
constexpr uint16_t kServiceStubOffset = 0xE000;
constexpr int kServiceStubCount = 0x120;
// Right after the stubs: where the processor's calls from the run time
// return to (pc/cpu.h).
constexpr uint16_t kCpuReturnOffset = kServiceStubOffset + 4 * kServiceStubCount;
constexpr uint16_t kRomFont8x8Offset = 0xFA6E;  // 8 x 8 glyphs of codes 0-127

}  // namespace qel
