// The items in swap files: item n of type t is the file of the swap base
// name, n in hexadecimal, a point and t's tag; the index file (the base
// name, "0.$@@") holds an 18-byte record (item number, name padded with
// zeros) for each named item, in the order they were pushed.  A file is
// found with the tag "$??" so that a pop into the wrong type says so.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ems/item_data.h"
#include "ems/store.h"
#include "machine/data_segment.h"
#include "machine/dos_file.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "pc/dos_calls.h"

namespace qel {

namespace {

constexpr FarPtr kName = far_ptr(kDataSeg, kDsStoreFileName);
constexpr FarPtr kDta = far_ptr(kDataSeg, kDsStoreDta);
constexpr uint16_t kDtaFoundName = 30;
constexpr size_t kRecordBytes = 18;
constexpr int kNoFile = -1;

[[noreturn]] void fail() { raise(kErrSwapFileAccess); }

// A DOS call on a file of the store does the work of many instructions
// (the fuzzing build's budget counts them).
constexpr uint64_t kFileCallCost = 1000;

// The file of item n with a tag ("$??" for any), as the DOS name to use.
FarPtr item_file(uint16_t n, const char* tag) {
  charge_budget(kFileCallCost);
  char text[96];
  int length = std::snprintf(text, sizeof text, "%s%X.%s", store.state.swap_base.c_str(), unsigned(n), tag);
  write_block(kDataSeg, kDsStoreFileName, text, size_t(length) + 1);
  return kName;
}

FarPtr index_file() { return item_file(0, "$@@"); }

// The tag of item n's file (up to 3 characters); false when there is
// none.  The search has a DTA of its own.
bool find_item_file(uint16_t n, char tag[4]) {
  FarPtr program_dta = doscall::dta();
  doscall::set_dta(kDta);
  uint16_t err = doscall::find_first(item_file(n, "$??"), 0);
  char found[13] = {};
  read_block(kDataSeg, uint16_t(kDsStoreDta + kDtaFoundName), found, 12);
  doscall::set_dta(program_dta);
  const char* dot = std::strrchr(found, '.');
  if (err || !dot) return false;
  std::snprintf(tag, 4, "%s", dot + 1);
  return true;
}

// The type of item n's file; kNoFile when there is none, 36 for a tag of
// no type.
int item_file_type(uint16_t n) {
  char tag[4];
  if (!find_item_file(n, tag)) return kNoFile;
  for (int t = 0; t < kItemTypes; t++)
    if (std::strcmp(tag, kItemTags[t]) == 0) return t;
  fail();
}

// Deletes a file of item n, whatever its tag; false when there is none.
bool delete_item_file(uint16_t n) {
  char tag[4];
  if (!find_item_file(n, tag)) return false;
  if (doscall::remove(item_file(n, tag))) fail();
  return true;
}

void append_record(uint16_t n, std::string_view name) {
  uint8_t record[kRecordBytes] = {uint8_t(n), uint8_t(n >> 8)};
  std::memcpy(record + 2, name.data(), std::min(name.size(), kItemNameMax));
  DosFile index;
  uint32_t end;
  if (index.open(index_file(), 2) || !index.size(&end) || !index.seek(end) || !index.write(record, kRecordBytes) ||
      index.close())
    fail();
}

// The last record goes when it names item n.
void remove_last_record(uint16_t n) {
  DosFile index;
  uint32_t size;
  if (index.open(index_file(), 2) || !index.size(&size)) fail();
  if (size >= kRecordBytes) {
    uint32_t last = (size / kRecordBytes - 1) * kRecordBytes;
    uint8_t record[kRecordBytes];
    if (!index.seek(last) || !index.read(record, kRecordBytes)) fail();
    if (uint16_t(record[0] | record[1] << 8) == n && (!index.seek(last) || !index.truncate())) fail();
  }
  if (index.close()) fail();
}

class FileSink : public ItemSink {
 public:
  explicit FileSink(DosFile& f) : file_(f) {}
  void put(const void* bytes, size_t n) override {
    if (!file_.write(bytes, n)) fail();
  }

 private:
  DosFile& file_;
};

class FileSource : public ItemSource {
 public:
  FileSource(DosFile& f, uint32_t size) : ItemSource(size), file_(f) {}
  void get(uint32_t at, void* bytes, size_t n) override {
    if (at > size() || n > size() - at || !file_.seek(at) || !file_.read(bytes, n)) damaged();
  }
  [[noreturn]] void damaged() override { fail(); }

 private:
  DosFile& file_;
};

void restore_from_file(ItemOperand& item, uint16_t n) {
  int type = item_file_type(n);
  if (type == kNoFile) fail();
  check_item_type(item, type);
  DosFile f;
  uint32_t size;
  if (f.open(item_file(n, kItemTags[type]), 0) || !f.size(&size)) fail();
  FileSource in(f, size);
  restore_item_data(item, in);
  if (f.close()) fail();
}

// The top item's file and its name record go.
void discard_top() {
  uint16_t n = store.state.item_count;
  if (!delete_item_file(n)) fail();
  remove_last_record(n);
  store.state.item_count--;
}

void require_items() {
  if (store.state.item_count == 0) raise(kErrEmsEmpty);
}

}  // namespace

void file_push(ItemOperand& item, std::string_view name) {
  if (store.state.item_count == 0xFFFF) fail();
  uint32_t size = item_data_size(item);
  uint16_t n = uint16_t(store.state.item_count + 1);
  // Files an earlier run left under this number are never taken for the new item.
  for (int stale = 0; stale < kItemTypes && delete_item_file(n); stale++) {
  }
  const char* tag = kItemTags[item.type];
  try {
    DosFile f;
    if (f.create(item_file(n, tag))) fail();
    FileSink out(f);
    write_item_data(item, out, size);
    if (f.close()) fail();
    if (!name.empty()) append_record(n, name);
  } catch (const RunError&) {
    doscall::remove(item_file(n, tag));
    throw;
  }
  store.state.item_count = n;
  finish_push(item);
}

void file_pop(ItemOperand& item) {
  require_items();
  restore_from_file(item, store.state.item_count);
  discard_top();
}

void file_read(ItemOperand& item, int32_t number) {
  require_items();
  if (number < 1 || number > store.state.item_count) fail();
  restore_from_file(item, uint16_t(number));
}

// The first record of the name, from the start of the index file; records
// of items that are no longer there are passed over.
void file_find(ItemOperand& item, std::string_view name) {
  require_items();
  uint8_t wanted[kItemNameMax] = {};
  std::memcpy(wanted, name.data(), std::min(name.size(), kItemNameMax));
  DosFile index;
  uint32_t size;
  if (index.open(index_file(), 0) || !index.size(&size) || !index.seek(0)) fail();
  for (uint32_t at = 0; at + kRecordBytes <= size; at += kRecordBytes) {
    uint8_t record[kRecordBytes];
    if (!index.read(record, kRecordBytes)) fail();
    uint16_t n = uint16_t(record[0] | record[1] << 8);
    if (std::memcmp(record + 2, wanted, kItemNameMax) != 0 || n < 1 || n > store.state.item_count) continue;
    index.close();
    return restore_from_file(item, n);
  }
  raise(kErrEmsNameNotFound);
}

void file_drop(uint32_t n) {
  for (; n > 0 && store.state.item_count > 0; n--) discard_top();
}

void file_mode_started() {
  DosFile index;
  bool keep = store.state.item_count > 0 && index.open(index_file(), 0) == 0;
  if (!keep && index.create(index_file())) fail();
  if (index.close()) fail();
}

}  // namespace qel
