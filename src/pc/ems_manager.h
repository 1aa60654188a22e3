// The stand-in PC's expanded-memory manager: a LIM EMS 3.2 driver behind
// interrupt 67h.  Its device header, with the name "EMMXXXX0" at offset
// 0Ah, lies at kEmsManagerSeg:0000 and vector 67h points at an entry in the
// same segment, which is how programs find it.  The pages are host memory;
// the page frame at E000h shows four of them, each copied into the frame
// when it is mapped and back out when another page takes its place.
//
// Functions: 40h status, 41h page frame segment, 42h page counts, 43h
// allocate, 44h map, 45h deallocate, 46h version, 4Bh handle count, 4Ch
// pages of a handle, 4Dh pages of every handle; any other gives 84h.
#pragma once

#include <cstdint>
#include <vector>

namespace qel {

constexpr uint16_t kEmsPageBytes = 0x4000;
constexpr int kEmsPhysicalPages = 4;
constexpr uint16_t kEmsMaxPages = 2048;  // 32 MB
constexpr int kEmsMaxHandles = 255;      // numbers 1 to 255; 0 is never given
constexpr uint32_t kEmsDefaultKb = 4096;

// Status codes in AH.
constexpr uint8_t kEmsInvalidHandle = 0x83, kEmsUndefinedFunction = 0x84, kEmsNoHandles = 0x85,
                  kEmsNotEnoughPages = 0x87, kEmsNotEnoughFree = 0x88, kEmsZeroPages = 0x89,
                  kEmsBadLogicalPage = 0x8A, kEmsBadPhysicalPage = 0x8B;

// Installs an empty manager of QEL_EMS kilobytes (default 4096, at most
// 32768, in whole pages); with 0 there is no manager: no header, and
// vector 67h stays at its default stub.  Called at every boot.
void ems_manager_init();
// The same with a size in pages (0: no manager), for tests.
void ems_manager_init_pages(uint16_t pages);

// Pages the manager has; 0 when there is none.
uint16_t ems_total_pages();

// Whether a manager is there, found as programs find it: its device name
// in the segment vector 67h points into (the vector read through DOS).
bool ems_manager_found();

// Successful mappings (function 44h) since boot.  A client that keeps
// track of what the frame shows compares it with its own count to learn
// whether anyone else has mapped since.
uint32_t ems_map_count();

// The allocated handles with their pages, the frame's contents written
// back first (for the machine-state file).
struct EmsHandleImage {
  uint16_t number;
  std::vector<uint8_t> pages;  // a multiple of kEmsPageBytes
};
std::vector<EmsHandleImage> ems_export_handles();
// Allocates the handles of an earlier run under their numbers (distinct,
// 1 to 255, at least one page each), in a manager that has none yet; false
// (and nothing changed) when they need more pages than it has.
bool ems_import_handles(std::vector<EmsHandleImage>&& handles);

}  // namespace qel
