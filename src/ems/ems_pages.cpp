// The store's pages in expanded memory: the page directory in physical
// page 0, data pages mapped into physical pages 1 to 3 in turn (a cache
// remembers which page each shows), pages taken in handles of 8 and given
// back when the directory is cut.
#include "ems/store.h"
#include "machine/errors.h"
#include "pc/ems_manager.h"
#include "pc/memory.h"

namespace qel {

namespace {

// Segments count 16-byte paragraphs, so each physical page lies 0x400 further on: k = 2 gives
// frame_seg + 0x800.
uint16_t physical_seg(int k) { return uint16_t(store.frame_seg + k * (kPageBytes / 16)); }

void forget_frame() {
  for (FrameCache& c : store.cache) c = FrameCache{};
  store.next_frame_page = 0;
}

// 44h: a logical page into physical page k; false when the manager refuses.
bool map(int k, uint16_t page, uint16_t handle) {
  Regs r;
  r.ax = uint16_t(0x4400 | k);
  r.bx = page;
  r.dx = handle;
  bool ok = ems_call(r) == 0;
  // The count is taken after our own mapping, refused or not, so that ems_begin sees a difference
  // only when someone else has mapped since.
  store.map_count = ems_map_count();
  return ok;
}

// The store holds no expanded memory any more (its directory handle given back).
void forget_pages() {
  // item_count and swap_base stay as they are; only what describes the pages is cleared.
  StoreState& s = store.state;
  ems_deallocate(s.directory_handle);
  s.top = HeaderPos{};
  s.directory_size = 0;
  s.directory_handle = 0;
  s.allocation_handle = 0;
  s.next_page = 0;
  forget_frame();
}

// The directory must be mapped in physical page 0. Entry 3 fills bytes 12 to 15, the page at 12
// and the handle at 14.
void set_directory_entry(uint16_t index, uint16_t page, uint16_t handle) {
  poke16(physical_seg(0), uint16_t(4 * index), page);
  poke16(physical_seg(0), uint16_t(4 * index + 2), handle);
}

}  // namespace

uint8_t ems_call(Regs& r) {
  call_interrupt(0x67, r);
  return r.ah();
}

bool ems_handle_allocated(uint16_t handle) {
  Regs r;
  r.ax = 0x4C00;
  r.dx = handle;
  // Handle 0 means "none" in the store, so it is refused without asking the manager.
  return handle != 0 && ems_call(r) == 0;
}

void ems_deallocate(uint16_t handle) {
  if (!ems_handle_allocated(handle)) return;
  Regs r;
  r.ax = 0x4500;
  r.dx = handle;
  ems_call(r);
  // A later allocation may get the same handle number, and a stale entry would then pass for a
  // page already mapped.
  for (FrameCache& c : store.cache)
    if (c.handle == handle) c = FrameCache{};
}

bool ems_map_directory() {
  forget_frame();
  return ems_handle_allocated(store.state.directory_handle) && map(0, 0, store.state.directory_handle);
}

void ems_begin() {
  if (ems_map_count() != store.map_count && !ems_map_directory()) raise(kErrEmsAccess);
}

uint16_t ems_directory_entries() { return store.state.directory_size / 4; }

HeaderPos ems_directory_entry(uint16_t index) {
  return HeaderPos{0, peek16(physical_seg(0), uint16_t(4 * index)), peek16(physical_seg(0), uint16_t(4 * index + 2))};
}

uint16_t ems_map_data_page(uint16_t page, uint16_t handle) {
  for (int k = 0; k < kDataFramePages; k++)
    if (store.cache[k].handle == handle && store.cache[k].page == page && handle != 0) return physical_seg(k + 1);
  // The frames are reused strictly in turn, and a cache hit does not renew a page's turn. A
  // returned segment therefore shows its page through the next two misses, and the third maps over
  // it.
  int k = store.next_frame_page;
  // Cleared before the attempt, so that a refused mapping leaves no entry claiming a page.
  store.cache[k] = FrameCache{};
  if (!ems_handle_allocated(handle) || !map(k + 1, page, handle)) raise(kErrEmsAccess);
  store.cache[k] = FrameCache{handle, page};
  store.next_frame_page = (k + 1) % kDataFramePages;
  return physical_seg(k + 1);
}

void ems_allocate_data_page() {
  StoreState& s = store.state;
  if (s.directory_size + 4 > kMaxDirectoryBytes) raise(kErrEmsFull);
  if (s.next_page == 0) {
    Regs r;
    r.ax = 0x4300;
    r.bx = kPagesPerHandle;
    if (ems_call(r) != 0) raise(kErrEmsFull);
    s.allocation_handle = r.dx;
  }
  // The page is listed before it is mapped: if the mapping fails, a newly taken handle can still
  // be found through the directory and given back.
  set_directory_entry(ems_directory_entries(), s.next_page, s.allocation_handle);
  s.directory_size = uint16_t(s.directory_size + 4);
  uint16_t page = s.next_page;
  // Pages run from 0 to 7; after page 7 this wraps to 0, which makes the next call take a new
  // handle.
  s.next_page = uint16_t((s.next_page + 1) % kPagesPerHandle);
  ems_map_data_page(page, s.allocation_handle);
}

void ems_cut_directory(uint16_t size) {
  StoreState& s = store.state;
  if (size >= s.directory_size) return;
  // With ten pages listed, a cut to 36 bytes makes entry 9, page 1 of the second handle, the next
  // to be taken, and the handle stays. A cut to 32 also removes its page 0, so the handle is
  // released and next_page becomes 0.
  HeaderPos first = ems_directory_entry(size / 4);
  for (uint16_t i = ems_directory_entries(); i-- > size / 4;) {
    HeaderPos e = ems_directory_entry(i);
    if (e.page == 0) ems_deallocate(e.handle);
  }
  s.directory_size = size;
  s.next_page = first.page;
  s.allocation_handle = first.handle;
}

bool ems_open_pages() {
  StoreState& s = store.state;
  Regs r;
  r.ax = 0x4100;
  if (ems_call(r) != 0) return false;
  store.frame_seg = r.bx;
  r.ax = 0x4300;
  r.bx = 1;
  if (ems_call(r) != 0) return false;
  s.directory_handle = r.dx;
  s.directory_size = 0;
  s.next_page = 0;
  s.allocation_handle = 0;
  try {
    if (!ems_map_directory()) raise(kErrEmsInitFail);
    ems_allocate_data_page();
    HeaderPos first = ems_directory_entry(0);
    // The zeros make the bottom header, whose previous handle of 0 ends the chain.
    fill_block(ems_map_data_page(first.page, first.handle), 0, 0, kHeaderBytes);
    s.top = first;
    return true;
  } catch (const RunError&) {
    // A handle of data pages was taken only if its first page is listed.
    if (s.directory_size) ems_deallocate(ems_directory_entry(0).handle);
    forget_pages();
    return false;
  }
}

void ems_release_pages() {
  if (ems_map_count() == store.map_count || ems_map_directory()) {
    for (uint16_t i = 0; i < ems_directory_entries(); i++) {
      HeaderPos e = ems_directory_entry(i);
      // A handle's pages are listed from page 0 on, so testing for page 0 gives each handle back
      // once, not once per page.
      if (e.page == 0) ems_deallocate(e.handle);
    }
  }
  forget_pages();
}

}  // namespace qel
