// The item store's state, and the layers its opcodes are built from: the
// items in expanded memory (ems_items.cpp over ems_pages.cpp), the items in
// swap files (swap_files.cpp), the data of each item type (item_data.h)
// and the state file (state_file.cpp).
//
// In expanded memory the items form a chain from the top item down to a
// header of zeros at the start of the first data page: each item is a
// 32-byte header and its data, which runs on at offset 0 of the next pages
// of the page directory.  The directory is the one page of the directory
// handle, always mapped into physical page 0; it lists every data page
// (logical page word, handle word) in the order they were taken.  Data
// pages come from allocation handles of 8 pages, used in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/interrupts.h"

namespace qel {

constexpr uint16_t kPageBytes = 0x4000;
constexpr uint16_t kHeaderBytes = 32;
constexpr uint16_t kRoomForHeader = 48;   // a header follows data only where this much is left
constexpr uint16_t kPagesPerHandle = 8;
constexpr uint16_t kMaxDirectoryBytes = kPageBytes;
constexpr uint16_t kMaxTopOffset = kPageBytes - kRoomForHeader;
constexpr size_t kItemNameMax = 16;
constexpr size_t kSwapBaseMax = 63;
constexpr size_t kSwapBaseBuffer = 78;

// Where a header is: its offset in a logical page of a handle.
struct HeaderPos {
  uint16_t offset = 0, page = 0, handle = 0;
  bool operator==(const HeaderPos&) const = default;
};

// An item's header as it lies at the start of the item.
struct ItemHeader {
  HeaderPos previous;          // the item below; handle 0 only in the bottom header
  uint32_t size = 0;           // bytes of data after the header
  uint16_t directory_pos = 0;  // byte offset of the directory entry of the header's page
  uint8_t type = 0;
  uint8_t name_length = 0;
  uint8_t name[kItemNameMax] = {};

  bool is_bottom() const { return previous.handle == 0; }
  std::string_view name_view() const { return {reinterpret_cast<const char*>(name), name_length}; }
};
void encode_header(const ItemHeader& h, uint8_t out[kHeaderBytes]);
ItemHeader decode_header(const uint8_t in[kHeaderBytes]);

// What the state file holds: the 34-byte state block and the swap base name.
struct StoreState {
  HeaderPos top;
  uint16_t directory_size = 0;  // bytes, 4 per data page
  uint16_t pages_per_handle = kPagesPerHandle;
  uint16_t item_count = 0;
  uint16_t directory_handle = 0;
  uint16_t allocation_handle = 0;
  uint16_t next_page = 0;       // next unused page of the allocation handle; 0: a new handle is needed
  std::string swap_base;        // empty: expanded-memory mode
};

// Physical pages 1 to 3 hold data pages, reused in turn.
constexpr int kDataFramePages = 3;
struct FrameCache {
  uint16_t handle = 0, page = 0;  // handle 0: nothing known
};

struct Store {
  StoreState state;
  bool manager_present = false;
  bool keep = false;           // the expanded memory outlives the run
  uint16_t frame_seg = 0;
  FrameCache cache[kDataFramePages];
  int next_frame_page = 0;     // index into cache
  uint32_t map_count = 0;      // the manager's count after our last mapping
  std::string saved_state_path;  // DOS path of the state file saved last
};
extern Store store;

inline bool file_mode() { return !store.state.swap_base.empty(); }

struct ItemOperand;

// ---- Items in expanded memory (ems_items.cpp) ----
void ems_push(ItemOperand& item, std::string_view name);
void ems_pop(ItemOperand& item);
// Item `number` counts from 1 at the bottom; 25 outside the items there are.
void ems_read(ItemOperand& item, int32_t number);
void ems_find(ItemOperand& item, std::string_view name);
void ems_drop(uint32_t n);

// ---- Pages in expanded memory (ems_pages.cpp) ----
// The manager through interrupt 67h: AH after the call, 0 for success.
uint8_t ems_call(Regs& r);
bool ems_handle_allocated(uint16_t handle);
void ems_deallocate(uint16_t handle);  // a handle not allocated is left alone
// Opens the store's expanded memory (directory handle, first data page and
// the bottom header); false, with everything given back, on any failure.
bool ems_open_pages();
// Deallocates every allocation handle the directory names and the
// directory handle, and forgets them.
void ems_release_pages();
// At the start of every operation on the pages: if anyone else has mapped
// since our last mapping, forgets what the data pages show and maps the
// directory again (error 19 when it cannot be mapped).
void ems_begin();
// Maps the directory page into physical page 0; false when it cannot be.
bool ems_map_directory();
// Entry `index` of the page directory.
HeaderPos ems_directory_entry(uint16_t index);
uint16_t ems_directory_entries();
// A data page mapped into physical page 1, 2 or 3; the segment it shows
// at.  Error 19 when it cannot be mapped.
uint16_t ems_map_data_page(uint16_t page, uint16_t handle);
// Takes a new data page at the end of the directory: error 15 when no
// handle of 8 pages can be had or the directory is full, 19 when the page
// cannot be mapped.
void ems_allocate_data_page();
// Cuts the directory back to `size` bytes: the allocation handle and next
// page go back to the first page cut, and each cut page that is page 0 of
// its handle releases the handle.
void ems_cut_directory(uint16_t size);

// ---- Items in swap files (swap_files.cpp) ----
void file_push(ItemOperand& item, std::string_view name);
void file_pop(ItemOperand& item);
// 36 outside the items there are.
void file_read(ItemOperand& item, int32_t number);
void file_find(ItemOperand& item, std::string_view name);
void file_drop(uint32_t n);
// The swap base name given: the index file is made empty when the store is
// empty, and made if it is missing.
void file_mode_started();

// ---- The state file (state_file.cpp) ----
// `name` is the ASCIIZ DOS name in emulated memory, `text` the same name.
void save_state(FarPtr name, std::string_view text);
void load_state(FarPtr name);
// At the end of a run that keeps its store: the state file saved last, if
// it still exists, is brought up to date.
void rewrite_saved_state();

}  // namespace qel
