/*
 * Keeps a copy of screen planes in the first storage that can be had and moves bytes to and from
 * it by plane and offset. Opening fills the shared save_slot and sets its store field last, and
 * that field then decides how each transfer is carried out. Expanded memory and the swap file
 * treat the planes as one run laid end to end, while conventional memory has a block per plane.
 * Release undoes whatever the slot records, so it also cleans up after a half-finished opening.
 */
#include "screen/save_area.h"

#include <algorithm>

#include "machine/data_segment.h"
#include "machine/dos_file.h"
#include "machine/far_memory.h"
#include "machine/run_time_state.h"
#include "pc/dos_calls.h"
#include "pc/ems_manager.h"
#include "pc/interrupts.h"
#include "screen/drivers.h"

namespace qel {

namespace {

constexpr int kFramePage = 1;
constexpr FarPtr kSwapName = far_ptr(kDataSeg, kDsSaveUnderFileName);
constexpr size_t kSwapNameRoom = 144;
// Room for an 8.3 name of 12 characters and its terminating NUL.
constexpr size_t kUniqueNameBytes = 13;

std::string swap_directory;
KEPT_WITH_THE_RUN(swap_directory);
DosFile swap_file;

uint8_t ems_call(Regs& r) {
  call_interrupt(0x67, r);
  return r.ah();
}

// When a later plane gets no block, the earlier ones stay in the slot for the caller's release to
// free.
bool open_conventional(int planes, uint32_t plane_bytes) {
  for (int p = 0; p < planes; p++) {
    save_slot.blocks[p] = far_alloc(plane_bytes);
    if (!save_slot.blocks[p]) return false;
  }
  save_slot.store = SaveStore::Conventional;
  return true;
}

bool open_expanded(int planes, uint32_t plane_bytes) {
  if (!ems_manager_found()) return false;
  Regs r;
  r.ax = 0x4100;
  if (ems_call(r)) return false;
  save_slot.frame_seg = r.bx;
  r.ax = 0x4300;
  // Rounds up to whole pages in 64 bits: 4 planes of 38400 bytes are 153600 bytes, which take 10
  // pages of 16384.
  r.bx = uint16_t((uint64_t(planes) * plane_bytes + kEmsPageBytes - 1) / kEmsPageBytes);
  if (ems_call(r)) return false;
  save_slot.ems_handle = r.dx;
  save_slot.ems_mapped = false;
  save_slot.store = SaveStore::Expanded;
  return true;
}

bool open_swap_file() {
  std::string dir = swap_directory;
  // "C:\TEMP" gains a backslash; "C:" and an empty path stay as they are, meaning the current
  // directory.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  if (dir.size() + kUniqueNameBytes > kSwapNameRoom || dir.find('\0') != std::string::npos) return false;
  write_block(kDataSeg, kDsSaveUnderFileName, dir.c_str(), dir.size() + 1);
  if (swap_file.create_unique(kSwapName)) return false;
  char name[kSwapNameRoom] = {};
  // The buffer now holds the full name DOS chose, which release needs to delete the file.
  read_block(kDataSeg, kDsSaveUnderFileName, name, sizeof name - 1);
  save_slot.swap_file = name;
  save_slot.store = SaveStore::SwapFile;
  return true;
}

// Runs f(seg, off, done, m) over the expanded-memory pages that hold n
// bytes at `at`, each mapped into physical page 1 when it is not shown
// there still.
template <class F>
bool for_expanded_bytes(uint32_t at, size_t n, F f) {
  for (size_t done = 0; done < n;) {
    uint16_t page = uint16_t((at + done) / kEmsPageBytes), off = uint16_t((at + done) % kEmsPageBytes);
    // The mapping is reused only while the map count is unchanged; otherwise the frame may show
    // another page.
    if (!save_slot.ems_mapped || save_slot.ems_page != page || save_slot.ems_map_count != ems_map_count()) {
      Regs r;
      r.ax = 0x4400 | kFramePage;
      r.bx = page;
      r.dx = save_slot.ems_handle;
      if (ems_call(r)) return false;
      save_slot.ems_mapped = true;
      save_slot.ems_page = page;
      save_slot.ems_map_count = ems_map_count();
    }
    // Stops at the page end: from byte 20000, page 1 offset 3616, at most 12768 bytes go in this
    // round.
    size_t m = std::min<size_t>(n - done, kEmsPageBytes - off);
    f(uint16_t(save_slot.frame_seg + kFramePage * (kEmsPageBytes / 16)), off, done, m);
    done += m;
  }
  return true;
}

}  // namespace

void set_swap_directory(const std::string& dos_path) { swap_directory = dos_path; }

bool save_area_open(int planes, uint32_t plane_bytes) {
  save_area_release();
  save_slot.planes = uint8_t(planes);
  save_slot.plane_bytes = plane_bytes;
  if (open_conventional(planes, plane_bytes)) return true;
  // Frees the blocks of a partial conventional attempt; planes and plane_bytes keep their values.
  save_area_release();
  if (open_expanded(planes, plane_bytes) || open_swap_file()) return true;
  save_area_release();
  return false;
}

namespace {

// Moves n bytes between the copy at (plane, offset) and `bytes`.
template <bool kPut>
bool transfer(int plane, uint32_t offset, uint8_t* bytes, size_t n) {
  // With planes of 38400 bytes, plane 2 offset 100 is byte 76900.
  uint32_t at = uint32_t(plane) * save_slot.plane_bytes + offset;
  auto move = [&](uint16_t seg, uint16_t off, size_t done, size_t m) {
    if (kPut) write_block(seg, off, bytes + done, m);
    else read_block(seg, off, bytes + done, m);
  };
  switch (save_slot.store) {
    case SaveStore::Conventional: move(save_slot.blocks[plane], uint16_t(offset), 0, n); return true;
    case SaveStore::Expanded: return for_expanded_bytes(at, n, move);
    case SaveStore::SwapFile: return swap_file.seek(at) && (kPut ? swap_file.write(bytes, n) : swap_file.read(bytes, n));
    default: return false;
  }
}

}  // namespace

bool save_area_put(int plane, uint32_t offset, const uint8_t* bytes, size_t n) {
  return transfer<true>(plane, offset, const_cast<uint8_t*>(bytes), n);
}

bool save_area_get(int plane, uint32_t offset, uint8_t* bytes, size_t n) { return transfer<false>(plane, offset, bytes, n); }

// Each resource is tested and then cleared, so a repeated call finds nothing to free.
void save_area_release() {
  for (uint16_t& b : save_slot.blocks) {
    if (b) far_release(b);
    b = 0;
  }
  if (save_slot.ems_handle) {
    Regs r;
    r.ax = 0x4500;
    r.dx = save_slot.ems_handle;
    ems_call(r);
    save_slot.ems_handle = 0;
  }
  swap_file.close();
  if (!save_slot.swap_file.empty() && save_slot.swap_file.size() < kSwapNameRoom) {
    // Puts this file's name back into the shared buffer, since remove takes the name from there.
    write_block(kDataSeg, kDsSaveUnderFileName, save_slot.swap_file.c_str(), save_slot.swap_file.size() + 1);
    doscall::remove(kSwapName);
  }
  save_slot.swap_file.clear();
  save_slot.store = SaveStore::None;
}

}  // namespace qel
