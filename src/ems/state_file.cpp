// The state file: 112 bytes that let a later run take the store over.
//   0  14  "QEL-BASIC-EMS" and a zero byte
//  14   2  offset, 16 logical page, 18 handle of the top item's header
//  20   2  page directory size, 22 pages per handle (8), 24 item count
//  26   2  directory handle, 28 allocation handle, 30 its next page
//  32   2  where the item number goes in the swap base name
//  34  78  the swap base name, ending in a zero byte
// A state file is outside input: it is checked whole before anything of
// the running store changes.
#include <cstring>
#include <iterator>
#include <string>

#include "ems/store.h"
#include "machine/data_segment.h"
#include "machine/dos_file.h"
#include "machine/errors.h"
#include "pc/dos_calls.h"

namespace qel {

namespace {

constexpr char kSignature[14] = "QEL-BASIC-EMS";
constexpr size_t kBlockBytes = 34;
constexpr size_t kFileBytes = kBlockBytes + kSwapBaseBuffer;

uint16_t word_at(const uint8_t* b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void set_word(uint8_t* b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

void encode_state(const StoreState& s, uint8_t out[kFileBytes]) {
  std::memset(out, 0, kFileBytes);
  std::memcpy(out, kSignature, sizeof kSignature);
  const uint16_t fields[] = {s.top.offset,     s.top.page,        s.top.handle,        s.directory_size,
                             s.pages_per_handle, s.item_count,     s.directory_handle,  s.allocation_handle,
                             s.next_page,      uint16_t(s.swap_base.size())};
  for (size_t i = 0; i < std::size(fields); i++) set_word(out, 14 + 2 * i, fields[i]);
  std::memcpy(out + kBlockBytes, s.swap_base.data(), s.swap_base.size());
}

// False for bytes no store could have written.
bool decode_state(const uint8_t in[kFileBytes], StoreState* s) {
  if (std::memcmp(in, kSignature, sizeof kSignature) != 0) return false;
  s->top = HeaderPos{word_at(in, 14), word_at(in, 16), word_at(in, 18)};
  s->directory_size = word_at(in, 20);
  s->pages_per_handle = word_at(in, 22);
  s->item_count = word_at(in, 24);
  s->directory_handle = word_at(in, 26);
  s->allocation_handle = word_at(in, 28);
  s->next_page = word_at(in, 30);
  const uint8_t* name = in + kBlockBytes;
  const void* end = std::memchr(name, 0, kSwapBaseMax + 1);
  if (!end) return false;
  s->swap_base.assign(reinterpret_cast<const char*>(name), size_t(static_cast<const uint8_t*>(end) - name));
  return s->pages_per_handle == kPagesPerHandle && s->directory_size % 4 == 0 &&
         s->directory_size <= kMaxDirectoryBytes && s->top.offset <= kMaxTopOffset && s->next_page < kPagesPerHandle;
}

// The DOS path of a file name from the current drive and directory, so
// that the file is found again whatever the program changes later; "" for
// a name of no drive.
std::string full_dos_path(std::string_view name) {
  int drive = doscall::current_drive();
  if (name.size() >= 2 && name[1] == ':') {
    drive = (name[0] & 0xDF) - 'A';
    name.remove_prefix(2);
  }
  if (drive < 0 || drive >= 26) return "";
  std::string path = std::string(1, char('A' + drive)) + ":\\";
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return path + std::string(name.substr(1));
  char cwd[64] = {};
  if (doscall::current_directory(uint8_t(drive + 1), far_ptr(kDataSeg, kDsStoreFileName)) == 0)
    read_block(kDataSeg, kDsStoreFileName, cwd, sizeof cwd - 1);
  if (cwd[0]) path += std::string(cwd) + "\\";
  return path + std::string(name);
}

// The loaded state becomes the store's; what it names is given back at the
// end of the run unless the state is saved again.
void take_over(const StoreState& loaded) {
  store.state = loaded;
  store.keep = false;
}

// A loaded store whose directory cannot be mapped: the store starts afresh
// as at start-up (without a manager if even that fails) and error 17.
[[noreturn]] void fresh_store_after_failed_load() {
  store.state = StoreState{};
  store.keep = false;
  if (!ems_open_pages()) store.manager_present = false;
  raise(kErrEmsInitFail);
}

}  // namespace

void save_state(FarPtr name, std::string_view text) {
  uint8_t bytes[kFileBytes];
  encode_state(store.state, bytes);
  DosFile f;
  if (f.create(name) || !f.write(bytes, kFileBytes) || f.close()) raise(kErrStateFileAccess);
  store.keep = true;
  store.saved_state_path = full_dos_path(text);
}

void load_state(FarPtr name) {
  uint8_t bytes[kFileBytes];
  StoreState loaded;
  DosFile f;
  if (f.open(name, 0) || !f.read(bytes, kFileBytes) || f.close() || !decode_state(bytes, &loaded))
    raise(kErrStateFileAccess);
  bool ems_mode = loaded.swap_base.empty();
  if (!store.manager_present) {
    if (ems_mode) raise(kErrEmsInitFail);
    return take_over(loaded);
  }
  ems_begin();
  if (loaded.directory_handle == store.state.directory_handle) {
    // Saved earlier in this run: the pages are this store's own.  A state
    // that lists more pages than the store has now is out of date.
    if (loaded.directory_size == 0 || loaded.directory_size > store.state.directory_size) raise(kErrStateFileAccess);
    ems_cut_directory(loaded.directory_size);
    return take_over(loaded);
  }
  if (ems_mode && !ems_handle_allocated(loaded.directory_handle)) raise(kErrEmsInitFail);
  ems_release_pages();
  take_over(loaded);
  if (ems_map_directory()) return;
  if (ems_mode) fresh_store_after_failed_load();
  // A store in swap files keeps its items; its expanded memory starts afresh.
  StoreState files = store.state;
  if (!ems_open_pages()) store.manager_present = false;
  store.state.item_count = files.item_count;
  store.state.swap_base = files.swap_base;
}

void rewrite_saved_state() {
  if (store.saved_state_path.empty() || store.saved_state_path.size() >= kLineBufferSize) return;
  write_block(kDataSeg, kDsLineBuffer, store.saved_state_path.c_str(), store.saved_state_path.size() + 1);
  uint8_t bytes[kFileBytes];
  encode_state(store.state, bytes);
  DosFile f;
  if (f.open(far_ptr(kDataSeg, kDsLineBuffer), 1) == 0) f.write(bytes, kFileBytes);
}

}  // namespace qel
