// The items in expanded memory: placing a new item after the top one,
// reading any item's bytes across its pages, walking the chain down, and
// discarding the top item with the pages it alone used.  Every header is
// checked against its page and the directory before it is used, and the
// walks never go below the bottom header.
#include <algorithm>
#include <cstring>

#include "ems/item_data.h"
#include "ems/store.h"
#include "machine/errors.h"
#include "pc/memory.h"

namespace qel {

namespace {

// An item's first byte: entry of the page directory and offset in the page.
struct ItemPlace {
  uint16_t entry = 0, offset = 0;
};

// Runs f(seg, off, done, m) over the pages that hold n bytes at `at` from
// the item's start, each mapped in turn; a sink that `grows` takes a new
// page when the bytes run past the last one.
template <class F>
void for_item_bytes(ItemPlace p, uint32_t at, size_t n, bool grows, F f) {
  uint32_t lin = p.offset + at;
  uint16_t entry = uint16_t(p.entry + lin / kPageBytes), off = uint16_t(lin % kPageBytes);
  for (size_t done = 0; done < n; entry++, off = 0) {
    if (grows && entry == ems_directory_entries()) ems_allocate_data_page();
    HeaderPos page = ems_directory_entry(entry);
    uint16_t seg = ems_map_data_page(page.page, page.handle);
    size_t m = std::min<size_t>(n - done, kPageBytes - off);
    f(seg, off, done, m);
    done += m;
  }
}

class PageSink : public ItemSink {
 public:
  explicit PageSink(ItemPlace p) : place_(p) {}
  void put(const void* bytes, size_t n) override {
    auto* b = static_cast<const uint8_t*>(bytes);
    for_item_bytes(place_, written_, n, true,
                   [&](uint16_t seg, uint16_t off, size_t done, size_t m) { write_block(seg, off, b + done, m); });
    written_ += uint32_t(n);
  }

 private:
  ItemPlace place_;
  uint32_t written_ = 0;
};

class PageSource : public ItemSource {
 public:
  PageSource(ItemPlace p, uint32_t size) : ItemSource(size), place_(p) {}
  void get(uint32_t at, void* bytes, size_t n) override {
    if (at > size() || n > size() - at) damaged();
    auto* b = static_cast<uint8_t*>(bytes);
    for_item_bytes(place_, kHeaderBytes + at, n, false,
                   [&](uint16_t seg, uint16_t off, size_t done, size_t m) { read_block(seg, off, b + done, m); });
  }
  [[noreturn]] void damaged() override { raise(kErrEmsAccess); }

 private:
  ItemPlace place_;
};

// The header at `pos`, checked: inside its page, its page where the
// directory says, and its data inside the pages the directory lists.  The
// bottom header is taken as it is.  Error 19 for anything else.
ItemHeader read_header(HeaderPos pos, ItemPlace* place) {
  if (pos.offset > kPageBytes - kHeaderBytes) raise(kErrEmsAccess);
  uint8_t bytes[kHeaderBytes];
  read_block(ems_map_data_page(pos.page, pos.handle), pos.offset, bytes, kHeaderBytes);
  ItemHeader h = decode_header(bytes);
  *place = ItemPlace{uint16_t(h.directory_pos / 4), pos.offset};
  if (h.is_bottom()) return h;
  uint16_t entries = ems_directory_entries();
  if (h.directory_pos % 4 || place->entry >= entries || !(ems_directory_entry(place->entry) == HeaderPos{0, pos.page, pos.handle}))
    raise(kErrEmsAccess);
  uint64_t room = uint64_t(entries - place->entry) * kPageBytes - pos.offset - kHeaderBytes;
  if (h.type >= kItemTypes || h.name_length > kItemNameMax || h.size > room) raise(kErrEmsAccess);
  return h;
}

// The top item; 25 when the chain holds none.
ItemHeader top_item(ItemPlace* place) {
  ItemHeader h = read_header(store.state.top, place);
  if (h.is_bottom()) raise(kErrEmsEmpty);
  return h;
}

void restore(ItemOperand& item, const ItemHeader& h, ItemPlace place) {
  check_item_type(item, h.type);
  PageSource in(place, h.size);
  restore_item_data(item, in);
}

// The top item goes; so do the pages after its header's page, and that
// page too when the header starts it (the first page stays).
void discard_top(const ItemHeader& h, ItemPlace place) {
  uint16_t keep = place.offset == 0 && place.entry > 0 ? place.entry : uint16_t(place.entry + 1);
  ems_cut_directory(uint16_t(4 * keep));
  store.state.top = h.previous;
  store.state.item_count--;
}

// Where a new item goes: after the top item's data in its last page when
// 48 bytes are left there, else at the start of a new page.
ItemPlace place_new_item() {
  ItemPlace top;
  ItemHeader h = read_header(store.state.top, &top);
  uint32_t end = top.offset + kHeaderBytes + h.size;  // from the start of the top's page
  uint16_t last = uint16_t(top.entry + (end - 1) / kPageBytes);
  if (last + 1 != ems_directory_entries()) raise(kErrEmsAccess);
  uint32_t room = kPageBytes - ((end - 1) % kPageBytes + 1);
  if (room >= kRoomForHeader) return ItemPlace{last, uint16_t(kPageBytes - room)};
  ems_allocate_data_page();
  return ItemPlace{uint16_t(last + 1), 0};
}

void require_items() {
  if (!store.manager_present || store.state.item_count == 0) raise(kErrEmsEmpty);
  ems_begin();
}

}  // namespace

void ems_push(ItemOperand& item, std::string_view name) {
  if (!store.manager_present) raise(kErrEmsInitFail);
  if (store.state.item_count == 0xFFFF) raise(kErrEmsFull);
  uint32_t size = item_data_size(item);
  ems_begin();
  uint16_t directory_before = store.state.directory_size;
  try {
    ItemPlace place = place_new_item();
    HeaderPos page = ems_directory_entry(place.entry);
    ItemHeader h;
    h.previous = store.state.top;
    h.size = size;
    h.directory_pos = uint16_t(4 * place.entry);
    h.type = uint8_t(item.type);
    h.name_length = uint8_t(std::min(name.size(), kItemNameMax));
    std::memcpy(h.name, name.data(), h.name_length);
    uint8_t bytes[kHeaderBytes];
    encode_header(h, bytes);
    PageSink out(place);
    out.put(bytes, kHeaderBytes);
    write_item_data(item, out, size);
    store.state.top = HeaderPos{place.offset, page.page, page.handle};
  } catch (const RunError&) {
    ems_cut_directory(directory_before);
    throw;
  }
  store.state.item_count++;
  finish_push(item);
}

void ems_pop(ItemOperand& item) {
  require_items();
  ItemPlace place;
  ItemHeader h = top_item(&place);
  restore(item, h, place);
  discard_top(h, place);
}

void ems_read(ItemOperand& item, int32_t number) {
  require_items();
  if (number < 1 || number > store.state.item_count) raise(kErrEmsEmpty);
  HeaderPos at = store.state.top;
  ItemPlace place;
  for (int32_t steps = store.state.item_count - number;; steps--) {
    ItemHeader h = read_header(at, &place);
    if (h.is_bottom()) raise(kErrEmsEmpty);
    if (steps == 0) return restore(item, h, place);
    at = h.previous;
  }
}

void ems_find(ItemOperand& item, std::string_view name) {
  require_items();
  name = name.substr(0, kItemNameMax);
  HeaderPos at = store.state.top;
  ItemPlace place;
  for (uint16_t i = 0; i < store.state.item_count; i++) {
    ItemHeader h = read_header(at, &place);
    if (h.is_bottom()) raise(kErrEmsEmpty);
    if (h.name_view() == name) return restore(item, h, place);
    at = h.previous;
  }
  raise(kErrEmsNameNotFound);
}

void ems_drop(uint32_t n) {
  if (!store.manager_present || store.state.item_count == 0 || n == 0) return;
  ems_begin();
  ItemPlace place;
  for (; n > 0 && store.state.item_count > 0; n--) {
    ItemHeader h = read_header(store.state.top, &place);
    if (h.is_bottom()) return;
    discard_top(h, place);
  }
}

void encode_header(const ItemHeader& h, uint8_t out[kHeaderBytes]) {
  std::memset(out, 0, kHeaderBytes);
  auto word = [&](int at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  word(0, h.previous.offset);
  word(2, h.previous.page);
  word(4, h.previous.handle);
  word(6, uint16_t(h.size));
  word(8, uint16_t(h.size >> 16));
  word(10, h.directory_pos);
  out[12] = h.type;
  word(14, h.name_length);
  std::memcpy(out + 16, h.name, kItemNameMax);
}

ItemHeader decode_header(const uint8_t in[kHeaderBytes]) {
  auto word = [&](int at) { return uint16_t(in[at] | in[at + 1] << 8); };
  ItemHeader h;
  h.previous = HeaderPos{word(0), word(2), word(4)};
  h.size = uint32_t(word(6)) | uint32_t(word(8)) << 16;
  h.directory_pos = word(10);
  h.type = in[12];
  h.name_length = uint8_t(std::min<uint16_t>(word(14), 0xFF));
  std::memcpy(h.name, in + 16, kItemNameMax);
  return h;
}

}  // namespace qel
