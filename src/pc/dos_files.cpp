// DOS handles over host file descriptors.  The file position is DOS's own
// (32 bits, unsigned); reads and writes go to the host at that position.
#include "pc/dos_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "pc/dos_devices.h"
#include "pc/dos_drives.h"
#include "pc/dos_names.h"
#include "pc/dos_services.h"

namespace qel {

namespace {

enum class Kind : uint8_t { kFree, kStandard, kDevice, kFile };

struct Handle {
  Kind kind = Kind::kFree;
  DosDevice device = DosDevice::kNone;
  int fd = -1;
  uint8_t access = 0;  // 0 read, 1 write, 2 both
  uint32_t position = 0;
  bool stamped = false;  // 5701h gave the date and time it keeps at close
  uint16_t date = 0, time = 0;
};

Handle handles[kDosHandleCount];

// Writes never reach past 2 GB, the largest file a DOS volume holds; DOS
// reports that as a full disk (fewer bytes written), not as an error.
constexpr uint32_t kMaxFileSize = 0x7FFFFFFF;

constexpr uint8_t kAttrReadOnly = 0x01, kAttrVolume = 0x08, kAttrDirectory = 0x10;

Handle* handle_of(uint16_t h) {
  if (h >= kDosHandleCount || handles[h].kind == Kind::kFree) return nullptr;
  return &handles[h];
}

int free_handle() {
  for (int h = kFirstFileHandle; h < kDosHandleCount; h++)
    if (handles[h].kind == Kind::kFree) return h;
  return -1;
}

void release(Handle& h) {
  if (h.fd >= 0) {
    if (h.stamped) {
      time_t t = unpack_dos_time(h.date, h.time);
      timespec times[2] = {{t, 0}, {t, 0}};
      ::futimens(h.fd, times);
    }
    ::close(h.fd);
  }
  h = Handle();
}

uint16_t open_host(const std::string& host, int flags, mode_t mode, int* fd) {
  int f = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (f < 0) return dos_error_for(errno);
  struct stat st;
  if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(f);
    return kDosAccessDenied;
  }
  ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
  *fd = f;
  return 0;
}

void give_handle(Regs& r, Kind kind, int fd, uint8_t access, DosDevice device = DosDevice::kNone) {
  int h = free_handle();
  handles[h] = Handle{kind, device, fd, access, 0, false, 0, 0};
  r.ax = uint16_t(h);
  r.set_carry(false);
}

// 3Dh: open an existing file; AL bits 0-2 the access mode.
void fn_open(Regs& r) {
  std::string name;
  DosPath path;
  uint8_t access = r.al() & 7;
  if (access > 2) return dos_fail(r, 12);  // invalid access code
  if (!read_dos_name(r.ds, r.dx, &name)) return dos_fail(r, kDosPathNotFound);
  if (uint16_t err = resolve_parent(name, &path)) return dos_fail(r, err);
  if (free_handle() < 0) return dos_fail(r, kDosTooManyFiles);
  if (DosDevice d = dos_device_named(path.name); d != DosDevice::kNone)
    return give_handle(r, Kind::kDevice, -1, access, d);
  DirEntry e;
  if (!find_entry(path, path.name, &e)) return dos_fail(r, kDosFileNotFound);
  int fd;
  static const int flags[3] = {O_RDONLY, O_WRONLY, O_RDWR};
  if (uint16_t err = open_host(join_host(path.host_dir, e.host), flags[access], 0, &fd)) return dos_fail(r, err);
  give_handle(r, Kind::kFile, fd, access);
}

// 3Ch: create or truncate; CX the attribute of a new file.
void fn_create(Regs& r) {
  std::string name, norm;
  DosPath path;
  if (!read_dos_name(r.ds, r.dx, &name)) return dos_fail(r, kDosPathNotFound);
  if (uint16_t err = resolve_parent(name, &path)) return dos_fail(r, err);
  if (r.cx & (kAttrVolume | kAttrDirectory)) return dos_fail(r, kDosAccessDenied);
  if (free_handle() < 0) return dos_fail(r, kDosTooManyFiles);
  if (DosDevice d = dos_device_named(path.name); d != DosDevice::kNone)
    return give_handle(r, Kind::kDevice, -1, 2, d);
  if (!dos_normalise(path.name, &norm)) return dos_fail(r, kDosPathNotFound);
  DirEntry e;
  int fd;
  uint16_t err;
  if (find_entry(path, path.name, &e)) {
    err = open_host(join_host(path.host_dir, e.host), O_RDWR | O_TRUNC, 0, &fd);
  } else {
    // A name DOS makes is stored in upper case, as DOS writes it to disk.
    mode_t mode = (r.cx & kAttrReadOnly) ? 0444 : 0666;
    err = open_host(join_host(path.host_dir, host_name_for(norm)), O_RDWR | O_CREAT | O_EXCL, mode, &fd);
    directory_changed(path.host_dir);
  }
  if (err) return dos_fail(r, err);
  give_handle(r, Kind::kFile, fd, 2);
}

// CX bytes between DS:DX and a device; AX the count moved.
void device_transfer(Regs& r, DosDevice d, bool write) {
  int32_t n = write ? dos_device_write(d, r.ds, r.dx, r.cx) : dos_device_read(d, r.ds, r.dx, r.cx);
  if (n < 0) return dos_fail(r, uint16_t(-n));
  r.ax = uint16_t(n);
  r.set_carry(false);
}

// 5Ah: creates a file of a new name in the directory DS:DX (ending in "\"
// or empty for the current one) and appends the name there (13 bytes
// room); CX the attribute.  The name is found and created in one step, so
// two processes never get the same file.
void fn_create_unique(Regs& r) {
  std::string dir;
  DosPath path;
  if (!read_dos_name(r.ds, r.dx, &dir)) return dos_fail(r, kDosPathNotFound);
  if (uint16_t err = resolve_directory(dir, &path)) return dos_fail(r, err);
  if (r.cx & (kAttrVolume | kAttrDirectory)) return dos_fail(r, kDosAccessDenied);
  if (free_handle() < 0) return dos_fail(r, kDosTooManyFiles);
  static uint32_t counter;
  uint32_t seed = uint32_t(::getpid()) * 2654435761u ^ uint32_t(::time(nullptr));
  for (int attempt = 0; attempt < 1000; attempt++) {
    char name[9];
    std::snprintf(name, sizeof name, "%08X", seed + counter++ * 40503u);
    DirEntry e;
    if (find_entry(path, name, &e)) continue;
    int fd;
    mode_t mode = (r.cx & kAttrReadOnly) ? 0444 : 0666;
    uint16_t err = open_host(join_host(path.host_dir, name), O_RDWR | O_CREAT | O_EXCL, mode, &fd);
    if (err == kDosAccessDenied && errno == EEXIST) continue;
    if (err) return dos_fail(r, err);
    directory_changed(path.host_dir);
    write_block(r.ds, uint16_t(r.dx + dir.size()), name, 9);
    return give_handle(r, Kind::kFile, fd, 2);
  }
  dos_fail(r, kDosAccessDenied);
}

// 3Eh.
void fn_close(Regs& r) {
  Handle* h = handle_of(r.bx);
  if (!h) return dos_fail(r, kDosInvalidHandle);
  release(*h);
  r.set_carry(false);
}

// 3Fh: CX bytes to DS:DX; AX the count read (0 at the end of the file).
void fn_read(Regs& r) {
  Handle* h = handle_of(r.bx);
  if (!h) return dos_fail(r, kDosInvalidHandle);
  if (h->kind == Kind::kStandard || h->access == 1) return dos_fail(r, kDosAccessDenied);
  if (h->kind == Kind::kDevice) return device_transfer(r, h->device, false);
  size_t done = 0;
  if (h->kind == Kind::kFile) {
    std::vector<uint8_t> buf(r.cx);
    while (done < buf.size()) {
      ssize_t n = ::pread(h->fd, buf.data() + done, buf.size() - done, off_t(h->position) + off_t(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return dos_fail(r, dos_error_for(errno));
      if (n == 0) break;
      done += size_t(n);
    }
    write_block(r.ds, r.dx, buf.data(), done);
    h->position += uint32_t(done);
  }
  r.ax = uint16_t(done);
  r.set_carry(false);
}

// Standard output and standard error are the console, handle 3 the first
// serial port (AUX) and handle 4 the first printer (PRN).
DosDevice standard_device(uint16_t handle) {
  return handle == 3 ? DosDevice::kCom1 : handle == 4 ? DosDevice::kLpt1 : DosDevice::kCon;
}

// 40h: CX bytes from DS:DX; AX the count written.  CX = 0 cuts or extends
// the file to the current position.
void fn_write(Regs& r) {
  Handle* h = handle_of(r.bx);
  if (!h) return dos_fail(r, kDosInvalidHandle);
  if (h->kind == Kind::kStandard && r.bx >= 1) return device_transfer(r, standard_device(r.bx), true);
  if (h->kind == Kind::kStandard || h->access == 0) return dos_fail(r, kDosAccessDenied);
  if (h->kind == Kind::kDevice) return device_transfer(r, h->device, true);
  if (r.cx == 0) {
    if (h->position <= kMaxFileSize && ::ftruncate(h->fd, off_t(h->position)) != 0)
      return dos_fail(r, dos_error_for(errno));
    r.ax = 0;
    r.set_carry(false);
    return;
  }
  size_t want = h->position >= kMaxFileSize ? 0 : std::min<size_t>(r.cx, kMaxFileSize - h->position);
  std::vector<uint8_t> buf(want);
  read_block(r.ds, r.dx, buf.data(), want);
  size_t done = 0;
  while (done < want) {
    ssize_t n = ::pwrite(h->fd, buf.data() + done, want - done, off_t(h->position) + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != ENOSPC && errno != EFBIG && errno != EDQUOT) return dos_fail(r, dos_error_for(errno));
    if (n <= 0) break;  // a full disk: fewer bytes written
    done += size_t(n);
  }
  h->position += uint32_t(done);
  r.ax = uint16_t(done);
  r.set_carry(false);
}

// 42h: AL 0 from the start, 1 from the position, 2 from the end; CX:DX the
// signed offset; DX:AX the new position.  DOS keeps a position before the
// start as it comes out, modulo 2^32.
void fn_seek(Regs& r) {
  Handle* h = handle_of(r.bx);
  if (!h) return dos_fail(r, kDosInvalidHandle);
  if (r.al() > 2) return dos_fail(r, kDosInvalidFunction);
  int64_t base = 0;
  if (r.al() == 1) base = h->position;
  if (r.al() == 2 && h->kind == Kind::kFile) {
    struct stat st;
    if (::fstat(h->fd, &st) != 0) return dos_fail(r, dos_error_for(errno));
    base = st.st_size;
  }
  int32_t offset = int32_t(uint32_t(r.cx) << 16 | r.dx);
  if (h->kind == Kind::kFile) h->position = uint32_t(base + offset);
  r.ax = uint16_t(h->position);
  r.dx = uint16_t(h->position >> 16);
  r.set_carry(false);
}

// 41h.
void fn_delete(Regs& r) {
  std::string name;
  DosPath path;
  if (!read_dos_name(r.ds, r.dx, &name)) return dos_fail(r, kDosPathNotFound);
  if (uint16_t err = resolve_parent(name, &path)) return dos_fail(r, err);
  if (dos_device_named(path.name) != DosDevice::kNone) return dos_fail(r, kDosAccessDenied);
  DirEntry e;
  if (!find_entry(path, path.name, &e)) return dos_fail(r, kDosFileNotFound);
  std::string host = join_host(path.host_dir, e.host);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return dos_fail(r, dos_error_for(errno));
  // DOS deletes neither directories nor read-only files.
  if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return dos_fail(r, kDosAccessDenied);
  directory_changed(path.host_dir);
  if (::unlink(host.c_str()) != 0) return dos_fail(r, dos_error_for(errno));
  r.set_carry(false);
}

// A drive's current directory that runs through a renamed directory follows it.
void follow_rename(int drive, const std::vector<std::string>& parent, const std::string& from, const std::string& to) {
  std::vector<std::string> cwd = drive_cwd(drive);
  if (cwd.size() <= parent.size() || !std::equal(parent.begin(), parent.end(), cwd.begin())) return;
  if (cwd[parent.size()] != from) return;
  cwd[parent.size()] = to;
  set_drive_cwd(drive, cwd);
}

// Renames without ever replacing a host entry, seen by DOS or not (a
// symbolic link leading out of the drive, say): an existing target fails
// as a DOS rename onto an existing name does.
uint16_t rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return dos_error_for(errno);
  // A file system without the flag: the check and the rename are two steps.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return kDosAccessDenied;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : dos_error_for(errno);
}

// 56h: DS:DX the old name, ES:DI the new; files move between directories
// of one drive, directories are only renamed in place.
void fn_rename(Regs& r) {
  std::string old_name, new_name, norm;
  DosPath from, to;
  if (!read_dos_name(r.ds, r.dx, &old_name) || !read_dos_name(r.es, r.di, &new_name))
    return dos_fail(r, kDosPathNotFound);
  if (uint16_t err = resolve_parent(old_name, &from)) return dos_fail(r, err);
  if (dos_device_named(from.name) != DosDevice::kNone) return dos_fail(r, kDosAccessDenied);
  DirEntry e, existing;
  if (!find_entry(from, from.name, &e)) return dos_fail(r, kDosFileNotFound);
  if (uint16_t err = resolve_parent(new_name, &to)) return dos_fail(r, err);
  if (to.drive != from.drive) return dos_fail(r, kDosNotSameDevice);
  if (dos_device_named(to.name) != DosDevice::kNone) return dos_fail(r, kDosAccessDenied);
  if (!dos_normalise(to.name, &norm)) return dos_fail(r, kDosPathNotFound);
  if (find_entry(to, to.name, &existing)) return dos_fail(r, kDosAccessDenied);
  std::string source = join_host(from.host_dir, e.host);
  struct stat st;
  if (::stat(source.c_str(), &st) != 0) return dos_fail(r, dos_error_for(errno));
  bool directory = S_ISDIR(st.st_mode);
  if (directory && to.dirs != from.dirs) return dos_fail(r, kDosAccessDenied);
  std::string target = host_name_for(norm);
  directory_changed(from.host_dir);
  directory_changed(to.host_dir);
  if (uint16_t err = rename_no_replace(source, join_host(to.host_dir, target))) return dos_fail(r, err);
  if (directory) follow_rename(from.drive, from.dirs, e.host, target);
  r.set_carry(false);
}

// 57h: AL 0 gets, 1 sets the date (DX) and time (CX) of a handle's file.
void fn_file_time(Regs& r) {
  Handle* h = handle_of(r.bx);
  if (!h) return dos_fail(r, kDosInvalidHandle);
  if (r.al() > 1) return dos_fail(r, kDosInvalidFunction);
  if (h->kind != Kind::kFile) {
    r.cx = r.dx = 0;
    r.set_carry(false);
    return;
  }
  if (r.al() == 0) {
    struct stat st;
    if (::fstat(h->fd, &st) != 0) return dos_fail(r, dos_error_for(errno));
    if (h->stamped) {
      r.dx = h->date;
      r.cx = h->time;
    } else {
      pack_dos_time(st.st_mtime, &r.dx, &r.cx);
    }
  } else {
    h->stamped = true;
    h->date = r.dx;
    h->time = r.cx;
    time_t t = unpack_dos_time(r.dx, r.cx);
    timespec times[2] = {{t, 0}, {t, 0}};
    ::futimens(h->fd, times);
  }
  r.set_carry(false);
}

}  // namespace

bool dos_handle_open(int h) { return h >= 0 && h < kDosHandleCount && handles[h].kind != Kind::kFree; }

void dos_fail(Regs& r, uint16_t code) {
  r.ax = code;
  r.set_carry(true);
}

bool read_dos_name(uint16_t seg, uint16_t off, std::string* name) {
  name->clear();
  for (size_t i = 0; i < kDosMaxPath; i++) {
    uint8_t c = peek8(seg, uint16_t(off + i));
    if (c == 0) return true;
    *name += char(c);
  }
  return false;
}

uint16_t dos_error_for(int e) {
  switch (e) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyFiles;
    case ENOMEM: return kDosOutOfMemory;
    case EBADF: return kDosInvalidHandle;
    case EXDEV: return kDosNotSameDevice;
    default: return kDosAccessDenied;  // EACCES, EPERM, EROFS, EEXIST, ENOTEMPTY, EISDIR, EBUSY, ...
  }
}

void pack_dos_time(time_t t, uint16_t* date, uint16_t* time) {
  tm lt{};
  localtime_r(&t, &lt);
  int year = lt.tm_year + 1900;
  if (year < 1980) {
    *date = 1 << 5 | 1;
    *time = 0;
    return;
  }
  if (year > 2107) {
    *date = uint16_t(127 << 9 | 12 << 5 | 31);
    *time = uint16_t(23 << 11 | 59 << 5 | 29);
    return;
  }
  *date = uint16_t((year - 1980) << 9 | (lt.tm_mon + 1) << 5 | lt.tm_mday);
  *time = uint16_t(lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec / 2);
}

time_t unpack_dos_time(uint16_t date, uint16_t time) {
  tm lt{};
  lt.tm_year = (date >> 9) + 80;
  lt.tm_mon = ((date >> 5) & 15) - 1;
  lt.tm_mday = date & 31;
  lt.tm_hour = time >> 11;
  lt.tm_min = (time >> 5) & 63;
  lt.tm_sec = (time & 31) * 2;
  lt.tm_isdst = -1;
  return mktime(&lt);
}

void dos_file_services_init() {
  for (auto& h : handles) release(h);
  for (int h = 0; h < kFirstFileHandle; h++) handles[h].kind = Kind::kStandard;
  dos_drives_init();
  dos_devices_init();
  set_dos_function(0x3C, fn_create);
  set_dos_function(0x3D, fn_open);
  set_dos_function(0x3E, fn_close);
  set_dos_function(0x3F, fn_read);
  set_dos_function(0x40, fn_write);
  set_dos_function(0x41, fn_delete);
  set_dos_function(0x42, fn_seek);
  set_dos_function(0x56, fn_rename);
  set_dos_function(0x57, fn_file_time);
  set_dos_function(0x5A, fn_create_unique);
  dos_directory_services_init();
  dos_clock_init();
}

}  // namespace qel
