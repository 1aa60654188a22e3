// The stand-in DOS's drives: each mounted drive is a host directory
// (QEL_DRIVE_A .. QEL_DRIVE_Z; C: is the host's current directory unless
// QEL_DRIVE_C says otherwise).  DOS paths are resolved here, letter case
// ignored, against the host directories; nothing outside a drive's host
// directory can be reached: ".." stops at the drive's root, and host
// symbolic links that lead out of it (or nowhere) are not seen at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// DOS error codes the file services return.
enum DosError : uint16_t {
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosOutOfMemory = 8,
  kDosBadFormat = 11,
  kDosInvalidDrive = 15,
  kDosCurrentDirectory = 16,
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
};

constexpr int kDriveCount = 26;

// Reads QEL_DRIVE_A .. QEL_DRIVE_Z; C: becomes the current drive.
void dos_drives_init();

// A host directory that no drive shows, wherever it lies (the stand-in's
// machine-state directory); "" shows everything.
void hide_host_directory(const std::string& path);
bool drive_mounted(int drive);  // 0 = A:
int current_drive();
void set_current_drive(int drive);  // ignored for a drive that is not mounted
const std::string& drive_root(int drive);

// One entry of a host directory as DOS sees it.
struct DirEntry {
  std::string host;   // the host name
  std::string dos;    // its DOS name
  bool link = false;  // a symbolic link, checked again whenever it is used
};

// The visible entries of the host directory `host_dir` of `drive`, in
// DOS-name order ("." and ".." first).  Hidden from DOS: "." and "..", and
// symbolic links that lead outside the drive or nowhere.  A directory's
// listing is kept until the directory changes (its change time moves, or
// the run time changes it and says so with directory_changed); the
// reference holds until the next call.
const std::vector<DirEntry>& list_directory(int drive, const std::string& host_dir);
// The run time made, removed or renamed an entry of a host directory.
void directory_changed(const std::string& host_dir);
// DOS-name order.
bool dos_before(const std::string& a, const std::string& b);

// A DOS path taken apart.
struct DosPath {
  int drive = 0;
  std::vector<std::string> dirs;  // host names from the drive's root to the directory
  std::string host_dir;           // that directory on the host
  std::string name;               // the last component as typed (may be empty)
};

// Longest ASCIIZ path DOS takes, the terminating zero included.
constexpr size_t kDosMaxPath = 128;

// Resolves every component of `path` but the last; 0 or a DOS error code.
uint16_t resolve_parent(std::string_view path, DosPath* out);

// Resolves the whole path as a directory (an empty last component, as in
// "C:\DIR\", names the directory itself); 0 or a DOS error code.
uint16_t resolve_directory(std::string_view path, DosPath* out);

// The entry of `dir` whose DOS name is the typed name; false if none.
bool find_entry(const DosPath& dir, std::string_view typed, DirEntry* entry);

// The current directory of a drive, as host names from its root.
const std::vector<std::string>& drive_cwd(int drive);
void set_drive_cwd(int drive, std::vector<std::string> dirs);
// Its DOS form without drive and leading backslash ("" at the root).
std::string drive_cwd_text(int drive);
// The DOS path (C:\GAMES\RUN.QEL) of a host file or directory on a
// mounted drive; false when no drive holds it.
bool host_to_dos_path(const std::string& host, std::string* dos);

std::string join_host(const std::string& dir, const std::string& name);
std::string host_dir_of(int drive, const std::vector<std::string>& dirs);

}  // namespace qel
