// DOS directory services: make, remove and change directories, the current
// directory and drive, free space, the disk transfer area and directory
// searches.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "pc/dos_devices.h"
#include "pc/dos_drives.h"
#include "pc/dos_files.h"
#include "pc/dos_names.h"
#include "pc/dos_services.h"
#include "pc/layout.h"
#include "pc/psp.h"

namespace qel {

namespace {

FarPtr dta;

constexpr uint8_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04, kAttrVolume = 0x08,
                  kAttrDirectory = 0x10, kAttrArchive = 0x20;

// The longest current directory DOS keeps: 64 bytes with the zero.
constexpr size_t kMaxCwdText = 63;

// A name with a trailing separator ("C:\NEW\") names the directory itself.
std::string without_trailing_separator(std::string name) {
  size_t root = name.size() >= 2 && name[1] == ':' ? 3 : 1;
  if (name.size() > root && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  return name;
}

// 39h.
void fn_mkdir(Regs& r) {
  std::string name, norm;
  DosPath path;
  if (!read_dos_name(r.ds, r.dx, &name)) return dos_fail(r, kDosPathNotFound);
  if (uint16_t err = resolve_parent(without_trailing_separator(name), &path)) return dos_fail(r, err);
  if (path.name.empty()) return dos_fail(r, kDosAccessDenied);
  if (!dos_normalise(path.name, &norm)) return dos_fail(r, kDosPathNotFound);
  DirEntry e;
  if (find_entry(path, path.name, &e) || is_device_name(norm)) return dos_fail(r, kDosAccessDenied);
  directory_changed(path.host_dir);
  if (::mkdir(join_host(path.host_dir, host_name_for(norm)).c_str(), 0777) != 0)
    return dos_fail(r, dos_error_for(errno));
  r.set_carry(false);
}

// 3Ah: the current directory of its drive cannot be removed, nor the root.
void fn_rmdir(Regs& r) {
  std::string name;
  DosPath path;
  if (!read_dos_name(r.ds, r.dx, &name)) return dos_fail(r, kDosPathNotFound);
  if (uint16_t err = resolve_directory(name, &path)) return dos_fail(r, err);
  if (path.dirs.empty()) return dos_fail(r, kDosAccessDenied);
  if (path.dirs == drive_cwd(path.drive)) return dos_fail(r, kDosCurrentDirectory);
  directory_changed(host_dir_of(path.drive, {path.dirs.begin(), path.dirs.end() - 1}));
  if (::rmdir(path.host_dir.c_str()) != 0) {
    return dos_fail(r, errno == ENOENT ? uint16_t(kDosPathNotFound) : dos_error_for(errno));
  }
  r.set_carry(false);
}

// 3Bh: sets the current directory of the drive the path names.
void fn_chdir(Regs& r) {
  std::string name;
  DosPath path;
  if (!read_dos_name(r.ds, r.dx, &name)) return dos_fail(r, kDosPathNotFound);
  if (uint16_t err = resolve_directory(name, &path)) return dos_fail(r, err);
  std::vector<std::string> old = drive_cwd(path.drive);
  set_drive_cwd(path.drive, path.dirs);
  if (drive_cwd_text(path.drive).size() > kMaxCwdText) {
    set_drive_cwd(path.drive, old);
    return dos_fail(r, kDosPathNotFound);
  }
  r.set_carry(false);
}

// DL 0 the current drive, 1 A:, ...
int drive_of(uint8_t dl) { return dl == 0 ? current_drive() : dl - 1; }

// 47h: the current directory of drive DL into the 64 bytes at DS:SI.
void fn_get_cwd(Regs& r) {
  int drive = drive_of(r.dx & 0xFF);
  if (!drive_mounted(drive)) return dos_fail(r, kDosInvalidDrive);
  std::string text = drive_cwd_text(drive);
  if (text.size() > kMaxCwdText) text.resize(kMaxCwdText);
  text += '\0';
  write_block(r.ds, r.si, text.data(), text.size());
  r.ax = 0x0100;
  r.set_carry(false);
}

// 0Eh: DL the drive (0 = A:); AL the number of drive letters.
void fn_select_drive(Regs& r) {
  set_current_drive(r.dx & 0xFF);
  r.set_al(kDriveCount);
}

// 19h.
void fn_current_drive(Regs& r) { r.set_al(uint8_t(current_drive())); }

// 36h: free space of drive DL in clusters of a size DOS could report.
void fn_free_space(Regs& r) {
  int drive = drive_of(r.dx & 0xFF);
  struct statvfs vfs;
  if (!drive_mounted(drive) || ::statvfs(drive_root(drive).c_str(), &vfs) != 0) {
    r.ax = 0xFFFF;
    return;
  }
  constexpr uint64_t kSector = 512;
  uint64_t total = uint64_t(vfs.f_blocks) * vfs.f_frsize, free = uint64_t(vfs.f_bavail) * vfs.f_frsize;
  uint64_t per_cluster = 1;
  while (per_cluster < 64 && total / (per_cluster * kSector) > 0xFFFF) per_cluster *= 2;
  uint64_t cluster = per_cluster * kSector;
  r.ax = uint16_t(per_cluster);
  r.cx = uint16_t(kSector);
  r.bx = uint16_t(std::min<uint64_t>(free / cluster, 0xFFFF));
  r.dx = uint16_t(std::min<uint64_t>(total / cluster, 0xFFFF));
}

// 1Ah, 2Fh.
void fn_set_dta(Regs& r) { dta = far_ptr(r.ds, r.dx); }
void fn_get_dta(Regs& r) {
  r.es = far_seg(dta);
  r.bx = far_off(dta);
}

// --- Directory searches.
//
// The find record's first 21 bytes hold the search: a mark, the drive, the
// pattern in FCB form, the attribute and the directory (a number the
// searched directories get).  A search goes on after the name the record
// last returned, in DOS-name order, so entries deleted or added on the way
// never make it skip or repeat one.

constexpr uint8_t kSearchMark = 0xA5;
constexpr uint16_t kFindDrive = 1, kFindPattern = 2, kFindAttr = 13, kFindDir = 14;
constexpr uint16_t kFindAttribute = 21, kFindTime = 22, kFindDate = 24, kFindSize = 26, kFindName = 30;

struct SearchDir {
  int drive;
  std::vector<std::string> dirs;
};
std::vector<SearchDir> search_dirs;
std::map<std::pair<int, std::vector<std::string>>, uint16_t> search_dir_numbers;

uint16_t search_dir_number(int drive, const std::vector<std::string>& dirs) {
  auto key = std::make_pair(drive, dirs);
  auto it = search_dir_numbers.find(key);
  if (it != search_dir_numbers.end()) return it->second;
  if (search_dirs.size() == 0xFFFF) {  // older records then find no more
    search_dirs.clear();
    search_dir_numbers.clear();
  }
  search_dirs.push_back({drive, dirs});
  return search_dir_numbers[key] = uint16_t(search_dirs.size() - 1);
}

struct Found {
  std::string dos;
  uint8_t attr;
  uint16_t time, date;
  uint32_t size;
};

bool entry_info(const std::string& host, const std::string& dos, Found* f) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return false;
  f->dos = dos;
  f->attr = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (!(st.st_mode & S_IWUSR) && !S_ISDIR(st.st_mode)) f->attr |= kAttrReadOnly;
  if (dos != "." && dos != ".." && host.substr(host.rfind('/') + 1)[0] == '.') f->attr |= kAttrHidden;
  pack_dos_time(st.st_mtime, &f->date, &f->time);
  f->size = S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFF));
  return true;
}

// Hidden, system and directory entries need their bit in the search
// attribute; read-only and archive files are normal files.
bool attr_matches(uint8_t entry, uint8_t search) {
  return (entry & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~search) == 0;
}

void fill_record(FarPtr record, int drive, uint16_t dir_number, const FcbName& pattern, uint8_t attr,
                 const Found& f) {
  uint16_t seg = far_seg(record), off = far_off(record);
  poke8(seg, off, kSearchMark);
  poke8(seg, uint16_t(off + kFindDrive), uint8_t(drive + 1));
  write_block(seg, uint16_t(off + kFindPattern), pattern.data(), pattern.size());
  poke8(seg, uint16_t(off + kFindAttr), attr);
  poke16(seg, uint16_t(off + kFindDir), dir_number);
  poke8(seg, uint16_t(off + kFindAttribute), f.attr);
  poke16(seg, uint16_t(off + kFindTime), f.time);
  poke16(seg, uint16_t(off + kFindDate), f.date);
  poke32(seg, uint16_t(off + kFindSize), f.size);
  char name[13] = {};
  f.dos.copy(name, 12);
  write_block(seg, uint16_t(off + kFindName), name, sizeof name);
}

// Finds the first matching entry after `after` (DOS-name order, "." and
// ".." first; empty: from the first) and fills the record.
uint16_t search(FarPtr record, int drive, const std::vector<std::string>& dirs, const FcbName& pattern,
                uint8_t attr, const std::string& after) {
  if (attr == kAttrVolume) return kDosNoMoreFiles;  // the stand-in drives have no labels
  std::string host_dir = host_dir_of(drive, dirs);
  auto take = [&](const std::string& host, const std::string& dos) {
    Found f;
    if (!fcb_match(pattern, fcb_of(dos)) || !entry_info(host, dos, &f) || !attr_matches(f.attr, attr)) return false;
    fill_record(record, drive, search_dir_number(drive, dirs), pattern, attr, f);
    return true;
  };
  if (!dirs.empty()) {
    if (after.empty() && take(host_dir, ".")) return 0;
    if ((after.empty() || after == ".") && take(host_dir_of(drive, {dirs.begin(), dirs.end() - 1}), "..")) return 0;
  }
  const std::vector<DirEntry>& entries = list_directory(drive, host_dir);
  auto from = after.empty() || after[0] == '.'
                  ? entries.begin()
                  : std::upper_bound(entries.begin(), entries.end(), after,
                                     [](const std::string& a, const DirEntry& e) { return dos_before(a, e.dos); });
  for (auto it = from; it != entries.end(); ++it) {
    const DirEntry& e = *it;
    if (take(join_host(host_dir, e.host), e.dos)) return 0;
  }
  return kDosNoMoreFiles;
}

// A search for a device name finds the device, once.
constexpr uint8_t kAttrDevice = 0x40;
constexpr uint16_t kNoSearchDir = 0xFFFF;

void find_device(FarPtr record, int drive, uint8_t attr, const std::string& name) {
  DosClock c = dos_clock_now();
  Found f{name, kAttrDevice, 0, 0, 0};
  f.time = uint16_t(c.hour << 11 | c.minute << 5 | c.second / 2);
  f.date = uint16_t((c.year - 1980) << 9 | c.month << 5 | c.day);
  fill_record(record, drive, kNoSearchDir, fcb_of(f.dos), attr, f);
}

// 4Eh: DS:DX the pattern, CX the attribute; the record goes to the DTA.
void fn_find_first(Regs& r) {
  std::string name;
  DosPath path;
  FcbName pattern;
  if (!read_dos_name(r.ds, r.dx, &name)) return dos_fail(r, kDosPathNotFound);
  if (uint16_t err = resolve_parent(name, &path)) return dos_fail(r, err);
  if (path.name.empty()) return dos_fail(r, kDosPathNotFound);
  if (std::string device; dos_device_named(path.name, &device) != DosDevice::kNone) {
    find_device(dta, path.drive, uint8_t(r.cx), device);
    r.set_carry(false);
    return;
  }
  if (!fcb_pattern(path.name, &pattern)) return dos_fail(r, kDosFileNotFound);
  uint16_t err = search(dta, path.drive, path.dirs, pattern, uint8_t(r.cx), "");
  if (err) return dos_fail(r, err);
  r.set_carry(false);
}

// 4Fh: goes on with the search the record in the DTA holds.
void fn_find_next(Regs& r) {
  uint16_t seg = far_seg(dta), off = far_off(dta);
  uint16_t number = peek16(seg, uint16_t(off + kFindDir));
  int drive = peek8(seg, uint16_t(off + kFindDrive)) - 1;
  if (peek8(seg, off) != kSearchMark || number >= search_dirs.size() || search_dirs[number].drive != drive ||
      !drive_mounted(drive))
    return dos_fail(r, kDosNoMoreFiles);
  FcbName pattern;
  read_block(seg, uint16_t(off + kFindPattern), pattern.data(), pattern.size());
  std::string after;
  for (uint16_t i = 0; i < 13; i++) {
    char c = char(peek8(seg, uint16_t(off + kFindName + i)));
    if (!c) break;
    after += c;
  }
  if (after.empty()) return dos_fail(r, kDosNoMoreFiles);
  uint16_t err = search(dta, drive, search_dirs[number].dirs, pattern, peek8(seg, uint16_t(off + kFindAttr)), after);
  if (err) return dos_fail(r, err);
  r.set_carry(false);
}

}  // namespace

FarPtr dos_dta() { return dta; }

void dos_directory_services_init() {
  dta = far_ptr(kPspSeg, kPspTailLength);
  search_dirs.clear();
  search_dir_numbers.clear();
  set_dos_function(0x0E, fn_select_drive);
  set_dos_function(0x19, fn_current_drive);
  set_dos_function(0x1A, fn_set_dta);
  set_dos_function(0x2F, fn_get_dta);
  set_dos_function(0x36, fn_free_space);
  set_dos_function(0x39, fn_mkdir);
  set_dos_function(0x3A, fn_rmdir);
  set_dos_function(0x3B, fn_chdir);
  set_dos_function(0x47, fn_get_cwd);
  set_dos_function(0x4E, fn_find_first);
  set_dos_function(0x4F, fn_find_next);
}

}  // namespace qel
