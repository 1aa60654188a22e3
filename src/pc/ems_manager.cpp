#include "pc/ems_manager.h"

#include <cstdlib>
#include <cstring>

#include "pc/dos_calls.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

namespace {

constexpr uint16_t kHeaderName = 0x0A;   // "EMMXXXX0"
constexpr uint16_t kEntryOffset = 0x12;  // the interrupt 67h entry, after the header
constexpr uint8_t kVersion = 0x32;       // LIM EMS 3.2
constexpr uint32_t kMaxKb = uint32_t(kEmsMaxPages) * 16;

struct Handle {
  bool allocated = false;
  std::vector<uint8_t> pages;  // kEmsPageBytes per logical page
  uint16_t page_count() const { return uint16_t(pages.size() / kEmsPageBytes); }
};

// What physical page k of the frame shows.
struct FrameSlot {
  uint16_t handle = 0;  // 0: nothing mapped
  uint16_t page = 0;
  uint32_t mapped_at = 0;  // the map count when it was mapped
  bool stale = false;      // a later copy of the page has gone back to it
};

struct Manager {
  uint16_t total = 0;
  uint16_t free = 0;
  uint32_t map_count = 0;
  Handle handles[kEmsMaxHandles + 1];
  FrameSlot frame[kEmsPhysicalPages];
};
Manager ems;

uint8_t* frame_page(int k) { return memory + linear(kEmsFrameSeg, uint16_t(k * kEmsPageBytes)); }
uint8_t* logical_page(Handle& h, uint16_t page) { return h.pages.data() + size_t(page) * kEmsPageBytes; }

Handle* allocated_handle(uint16_t number) {
  if (number == 0 || number > kEmsMaxHandles || !ems.handles[number].allocated) return nullptr;
  return &ems.handles[number];
}

// A page shown by two physical pages has two copies; the one mapped last
// is the page's.  It goes back to the page when its physical page is
// mapped anew, and from then on the older copies are out of date.
bool superseded(int k) {
  const FrameSlot& s = ems.frame[k];
  for (int j = 0; j < kEmsPhysicalPages; j++) {
    const FrameSlot& o = ems.frame[j];
    if (j != k && o.handle == s.handle && o.page == s.page && o.mapped_at > s.mapped_at) return true;
  }
  return false;
}

void write_back(int k) {
  FrameSlot& s = ems.frame[k];
  Handle* h = allocated_handle(s.handle);
  if (!h || s.stale || superseded(k)) return;
  std::memcpy(logical_page(*h, s.page), frame_page(k), kEmsPageBytes);
  for (int j = 0; j < kEmsPhysicalPages; j++)
    if (j != k && ems.frame[j].handle == s.handle && ems.frame[j].page == s.page) ems.frame[j].stale = true;
}

void fail(Regs& r, uint8_t status) { r.set_ah(status); }

void fn_page_counts(Regs& r) {
  r.bx = ems.free;
  r.dx = ems.total;
  r.set_ah(0);
}

void fn_allocate(Regs& r) {
  if (r.bx == 0) return fail(r, kEmsZeroPages);
  if (r.bx > ems.total) return fail(r, kEmsNotEnoughPages);
  if (r.bx > ems.free) return fail(r, kEmsNotEnoughFree);
  for (uint16_t n = 1; n <= kEmsMaxHandles; n++) {
    Handle& h = ems.handles[n];
    if (h.allocated) continue;
    h.allocated = true;
    h.pages.assign(size_t(r.bx) * kEmsPageBytes, 0);
    ems.free = uint16_t(ems.free - r.bx);
    r.dx = n;
    r.set_ah(0);
    return;
  }
  fail(r, kEmsNoHandles);
}

void fn_map(Regs& r) {
  int k = r.al();
  if (k >= kEmsPhysicalPages) return fail(r, kEmsBadPhysicalPage);
  Handle* h = allocated_handle(r.dx);
  if (!h) return fail(r, kEmsInvalidHandle);
  if (r.bx >= h->page_count()) return fail(r, kEmsBadLogicalPage);
  // The page is copied in as it stands, also when other physical pages
  // show it.
  write_back(k);
  for (int j = 0; j < kEmsPhysicalPages; j++)
    if (j != k && ems.frame[j].handle == r.dx && ems.frame[j].page == r.bx) write_back(j);
  std::memcpy(frame_page(k), logical_page(*h, r.bx), kEmsPageBytes);
  ems.map_count++;
  ems.frame[k] = FrameSlot{r.dx, r.bx, ems.map_count};
  r.set_ah(0);
}

void fn_deallocate(Regs& r) {
  Handle* h = allocated_handle(r.dx);
  if (!h) return fail(r, kEmsInvalidHandle);
  for (FrameSlot& s : ems.frame)
    if (s.handle == r.dx) s = FrameSlot{};
  ems.free = uint16_t(ems.free + h->page_count());
  *h = Handle{};
  r.set_ah(0);
}

void fn_handle_count(Regs& r) {
  uint16_t n = 0;
  for (const Handle& h : ems.handles) n = uint16_t(n + h.allocated);
  r.bx = n;
  r.set_ah(0);
}

void fn_handle_pages(Regs& r) {
  Handle* h = allocated_handle(r.dx);
  if (!h) return fail(r, kEmsInvalidHandle);
  r.bx = h->page_count();
  r.set_ah(0);
}

// ES:DI receives a (handle, pages) word pair per allocated handle.
void fn_all_handle_pages(Regs& r) {
  uint16_t at = r.di, n = 0;
  for (uint16_t i = 1; i <= kEmsMaxHandles; i++) {
    if (!ems.handles[i].allocated) continue;
    poke16(r.es, at, i);
    poke16(r.es, uint16_t(at + 2), ems.handles[i].page_count());
    at = uint16_t(at + 4);
    n++;
  }
  r.bx = n;
  r.set_ah(0);
}

void int67(Regs& r) {
  switch (r.ah()) {
    case 0x40: return r.set_ah(0);
    case 0x41: r.bx = kEmsFrameSeg; return r.set_ah(0);
    case 0x42: return fn_page_counts(r);
    case 0x43: return fn_allocate(r);
    case 0x44: return fn_map(r);
    case 0x45: return fn_deallocate(r);
    case 0x46: r.set_al(kVersion); return r.set_ah(0);
    case 0x4B: return fn_handle_count(r);
    case 0x4C: return fn_handle_pages(r);
    case 0x4D: return fn_all_handle_pages(r);
    default: return fail(r, kEmsUndefinedFunction);
  }
}

// The character-device header DOS chains its drivers by.
void write_device_header() {
  poke32(kEmsManagerSeg, 0x00, 0xFFFFFFFF);  // no next driver
  poke16(kEmsManagerSeg, 0x04, 0x8000);      // character device
  poke16(kEmsManagerSeg, 0x06, kEntryOffset);  // strategy and interrupt routines: the stand-in has none
  poke16(kEmsManagerSeg, 0x08, kEntryOffset);
  write_block(kEmsManagerSeg, kHeaderName, "EMMXXXX0", 8);
}

// The start-up has checked the setting; anything else is the default.
uint16_t pages_from_setting() {
  const char* v = std::getenv("QEL_EMS");
  char* end;
  unsigned long kb = v && *v ? std::strtoul(v, &end, 10) : kEmsDefaultKb;
  if (v && *v && (*end || kb > kMaxKb)) kb = kEmsDefaultKb;
  return uint16_t(kb / 16);
}

}  // namespace

void ems_manager_init() { ems_manager_init_pages(pages_from_setting()); }

void ems_manager_init_pages(uint16_t pages) {
  for (Handle& h : ems.handles) h = Handle{};
  for (FrameSlot& s : ems.frame) s = FrameSlot{};
  ems.total = ems.free = pages > kEmsMaxPages ? kEmsMaxPages : pages;
  ems.map_count = 0;
  if (ems.total == 0) {
    set_service(0x67, nullptr);
    set_vector(0x67, stub_address(0x67));
    fill_block(kEmsManagerSeg, 0, 0, 0x20);
    return;
  }
  write_device_header();
  set_service(0x67, int67);
  place_stub(far_ptr(kEmsManagerSeg, kEntryOffset), 0x67);
  set_vector(0x67, far_ptr(kEmsManagerSeg, kEntryOffset));
}

uint16_t ems_total_pages() { return ems.total; }

bool ems_manager_found() {
  char name[8];
  read_block(far_seg(doscall::vector(0x67)), kHeaderName, name, sizeof name);
  return std::memcmp(name, "EMMXXXX0", sizeof name) == 0;
}
uint32_t ems_map_count() { return ems.map_count; }

std::vector<EmsHandleImage> ems_export_handles() {
  for (int k = 0; k < kEmsPhysicalPages; k++) write_back(k);
  std::vector<EmsHandleImage> out;
  for (uint16_t n = 1; n <= kEmsMaxHandles; n++)
    if (ems.handles[n].allocated) out.push_back({n, ems.handles[n].pages});
  return out;
}

bool ems_import_handles(std::vector<EmsHandleImage>&& handles) {
  bool seen[kEmsMaxHandles + 1] = {};
  uint32_t pages = 0;
  for (const EmsHandleImage& h : handles) {
    if (h.number == 0 || h.number > kEmsMaxHandles || seen[h.number] || ems.handles[h.number].allocated) return false;
    if (h.pages.empty() || h.pages.size() % kEmsPageBytes) return false;
    seen[h.number] = true;
    pages += uint32_t(h.pages.size() / kEmsPageBytes);
  }
  if (pages > ems.free) return false;
  for (EmsHandleImage& h : handles) {
    Handle& to = ems.handles[h.number];
    to.allocated = true;
    to.pages = std::move(h.pages);
  }
  ems.free = uint16_t(ems.free - pages);
  return true;
}

}  // namespace qel
