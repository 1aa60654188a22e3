/*
 * Fills and sorts the file selector's list, and works out its paths. FileList keeps fixed 16-byte
 * entries in a DOS block that must be allocated before any read; the same block holds the pattern
 * and the record of the DOS search. read_directory makes one pass for subdirectories and one for
 * files, then sorts, while read_drives turns the bits of drive_mask into entries. split_path
 * completes a partial path from the current directory.
 */
#include "dialogs/file_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine/data_segment.h"
#include "machine/far_memory.h"
#include "pc/memory.h"
#include "pc/dos_calls.h"

namespace qel {

namespace {

// After the entries: the search pattern (path, "\" and mask) and the
// search's record.
constexpr uint16_t kPattern = kMaxEntries * kEntryBytes;
// The entries take 500 * 16 = 8000 bytes, so the pattern starts at 8000, the record at 8224, and
// the block is 8288 bytes long.
constexpr uint16_t kRecord = kPattern + 224;
constexpr uint32_t kBlockBytes = kRecord + 64;
// In the search's record.
constexpr uint16_t kFindAttribute = 21, kFindName = 30;
constexpr uint8_t kAttributeDirectory = 0x10;

bool drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool has_drive(const std::string& p) { return p.size() >= 2 && drive_letter(p[0]) && p[1] == ':'; }

// The current directory of drive d (1 = A:) as DOS gives it, without the
// leading "\"; false when the drive has none.
bool directory_of_drive(int d, std::string* path) {
  // A nonzero result is an error. The path comes back through the line buffer in the data segment,
  // so whatever was there is overwritten.
  if (doscall::current_directory(uint8_t(d), far_ptr(kDataSeg, kDsLineBuffer))) return false;
  char text[65] = {};
  read_block(kDataSeg, kDsLineBuffer, text, 64);
  *path = text;
  return true;
}

// Joins two parts with one "\" between them.
std::string join(const std::string& a, const std::string& b) {
  // "C:" and "*.*" give "C:\*.*"; an empty first part adds no backslash.
  if (a.empty() || a.back() == '\\' || (!b.empty() && b.front() == '\\')) return a + b;
  return a + "\\" + b;
}

}  // namespace

FileList::~FileList() {
  if (block_) far_release(block_);
}

bool FileList::allocate() {
  block_ = far_alloc(kBlockBytes);
  return block_ != 0;
}

std::string FileList::entry(int i) const {
  char bytes[kEntryBytes];
  read_block(block_, uint16_t(i * kEntryBytes), bytes, kEntryBytes);
  return std::string(bytes, kEntryBytes);
}

// Lays a DOS name out in fixed columns: "README.TXT" becomes the kind, a blank, "README" with two
// blanks, ".", "TXT" and two zero bytes. Longer parts are cut to 8 and 3 characters, and a full
// list ignores the name.
void FileList::add(char kind, const std::string& name) {
  if (count_ >= kMaxEntries) return;
  char e[kEntryBytes];
  std::memset(e, ' ', kEntryBytes);
  e[0] = kind;
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  std::memcpy(e + 2, base.data(), std::min<size_t>(base.size(), 8));
  if (!ext.empty()) e[10] = '.';
  std::memcpy(e + 11, ext.data(), std::min<size_t>(ext.size(), 3));
  e[14] = e[15] = 0;
  write_block(block_, uint16_t(count_++ * kEntryBytes), e, kEntryBytes);
}

void FileList::search(const std::string& pattern, uint16_t attribute, bool directories) {
  // Cut to 223 characters, so that the pattern and its final zero fit in the 224 bytes before the
  // record.
  std::string text = pattern.substr(0, kRecord - kPattern - 1);
  write_block(block_, kPattern, text.c_str(), text.size() + 1);
  for (uint16_t error = doscall::find_first(far_ptr(block_, kPattern), attribute); !error && count_ < kMaxEntries;
       error = doscall::find_next()) {
    char name[14] = {};
    read_block(block_, kRecord + kFindName, name, 13);
    bool directory = peek8(block_, kRecord + kFindAttribute) & kAttributeDirectory;
    // A DOS search with the directory attribute returns plain files as well, so the record's
    // attribute decides which pass takes the name. The leading dot skips "." and "..".
    if (name[0] == '.' || directory != directories) continue;
    add(directories ? '\\' : ' ', name);
  }
}

// Shell sort: descending by the kind byte (subdirectories before files),
// then ascending by the name bytes.
void FileList::sort() {
  std::vector<std::string> entries;
  for (int i = 0; i < count_; i++) entries.push_back(entry(i));
  auto before = [](const std::string& a, const std::string& b) {
    if (a[0] != b[0]) return uint8_t(a[0]) > uint8_t(b[0]);
    return std::memcmp(a.data() + 1, b.data() + 1, 14) < 0;
  };
  // Ten entries are sorted with gaps 4, 2 and 1. An empty list gets gap 1, does no comparisons and
  // leaves the loop.
  for (int gap = std::max(1, (count_ - 1) / 2);; gap = std::max(1, gap / 2)) {
    for (int i = gap; i < count_; i++)
      for (int j = i - gap; j >= 0 && before(entries[size_t(j + gap)], entries[size_t(j)]); j -= gap)
        std::swap(entries[size_t(j)], entries[size_t(j + gap)]);
    if (gap == 1) break;
  }
  for (int i = 0; i < count_; i++) write_block(block_, uint16_t(i * kEntryBytes), entries[size_t(i)].data(), kEntryBytes);
}

void FileList::read_directory(const std::string& directory, const std::string& mask) {
  count_ = 0;
  FarPtr saved = doscall::dta();
  // DOS writes search results to the current transfer area, so it points at the block's record
  // during both passes and is put back afterwards.
  doscall::set_dta(far_ptr(block_, kRecord));
  // Subdirectories are listed whatever the mask, so a mask such as "*.TXT" does not hide the way
  // down.
  search(join(directory, "*.*"), 0x11, true);
  search(join(directory, mask), 0x01, false);
  doscall::set_dta(saved);
  sort();
}

void FileList::read_drives() {
  count_ = 0;
  uint32_t drives = drive_mask();
  for (int d = 0; d < 26; d++) {
    if (!(drives >> d & 1)) continue;
    char e[kEntryBytes];
    std::memset(e, ' ', kEntryBytes);
    e[0] = '#';
    e[2] = char('A' + d);
    e[15] = 0;
    write_block(block_, uint16_t(count_++ * kEntryBytes), e, kEntryBytes);
  }
}

std::string current_directory() {
  int drive = doscall::current_drive();
  std::string path;
  directory_of_drive(drive + 1, &path);
  std::string result = std::string(1, char('A' + drive)) + ":";
  return path.empty() ? result : result + "\\" + path;
}

uint32_t drive_mask() {
  // Bits 0 and 1, drives A and B, are set without asking DOS about them.
  uint32_t mask = 3;
  std::string ignored;
  for (int d = 3; d <= 26; d++)
    if (directory_of_drive(d, &ignored)) mask |= 1u << (d - 1);
  return mask;
}

SplitPath split_path(const std::string& given) {
  std::string path = given;
  if (!has_drive(path)) {
    std::string current = current_directory();
    // With "C:\WORK" current, "\X" becomes "C:\X" and "SUB\*.TXT" becomes "C:\WORK\SUB\*.TXT".
    path = !path.empty() && path[0] == '\\' ? current.substr(0, 2) + path : join(current, path);
  }
  // A drive without a backslash is taken from its root: "A:X.TXT" becomes "A:\X.TXT". This also
  // ensures that the search for the last backslash below finds one.
  if (path.size() == 2 || path[2] != '\\') path.insert(2, "\\");
  path = path.substr(0, kMaxPath);
  SplitPath s;
  size_t last = path.rfind('\\');
  // The last part counts as the mask even if it names a directory: "C:\DOS" gives "C:" and "DOS",
  // while "C:\DOS\" gives "C:\DOS" and "*.*".
  s.directory = path.substr(0, last);
  s.mask = path.substr(last + 1, kMaxMask);
  if (s.mask.empty()) s.mask = "*.*";
  return s;
}

}  // namespace qel
