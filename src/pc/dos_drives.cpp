/*
 * Turns typed DOS paths into host directories and names, and host paths back into DOS form, for
 * drives that are each a mounted host directory. A path goes through start, which picks the drive
 * and the directory to begin from, then through enter once for each directory component, which
 * looks the name up with find_entry in a cached listing. The mounts, the current drive, the
 * listings and the hidden directory are shared state without a lock, so calls must not overlap
 * between threads. dos_drives_init must run first, since no drive is mounted before it.
 */
#include "pc/dos_drives.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "pc/dos_names.h"

namespace qel {

namespace {

struct Drive {
  bool mounted = false;
  std::string root;               // canonical host path
  // Kept as host names, so host_dir_of can join them without reading a listing.
  std::vector<std::string> cwd;   // host names from the root
};

Drive drives[kDriveCount];
int current = 2;

// The listings kept, by host directory.  A listing stands while the
// directory's identity and change times are those it was read under.  Only
// one read long enough after the last change that a later change must show
// in the times (file systems keep them coarsely, FAT to two seconds) is
// also trusted to lack a name: until then a name it holds is taken from
// it, one it lacks makes it read again.
struct Listing {
  // Part of the match, because link visibility depends on the drive's root: two drives can reach
  // the same host directory and see different links in it.
  int drive = -1;
  dev_t device = 0;
  ino_t inode = 0;
  timespec mtime{}, ctime{};
  bool settled = false;
  std::vector<DirEntry> entries;
  std::unordered_map<std::string, size_t> by_dos;
};
std::unordered_map<std::string, Listing> listings;
constexpr size_t kMaxListings = 64;
constexpr time_t kTimeGranularity = 2;  // seconds

// realpath needs the whole path to exist, so a missing file or a dangling link gives false and
// leaves out as it was.
bool canonical(const std::string& path, std::string* out) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return false;
  *out = buf;
  return true;
}

// Compares text only, so both paths must be canonical. The slash after the root is tested so that
// root /srv/dos does not take in /srv/dos2.
bool inside(const std::string& root, const std::string& path) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The host directory no drive shows (the machine-state directory), with
// its last component to compare names with first.
std::string hidden_dir, hidden_name;

// The name is compared first, so realpath runs only for an entry that could match; the full path
// then tells the hidden directory from others of the same name.
bool hidden(const std::string& host_dir, const std::string& name) {
  if (hidden_name.empty() || name != hidden_name) return false;
  std::string path;
  return canonical(join_host(host_dir, name), &path) && path == hidden_dir;
}

bool is_directory(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void mount(int drive, const char* setting, const std::string& path) {
  std::string root;
  if (!canonical(path, &root) || !is_directory(root)) {
    std::fprintf(stderr, "qelrun: %s: %s is not a directory; drive %c: is not mounted\n", setting,
                 path.c_str(), 'A' + drive);
    return;
  }
  drives[drive].mounted = true;
  drives[drive].root = root;
}

// A component that is made of dots only: "." and ".." move, more is no name.
int dots_only(std::string_view c) {
  if (c.empty() || c.find_first_not_of('.') != std::string_view::npos) return 0;
  return int(c.size());
}

// Strips the drive and one leading separator from path and sets the directory the rest is relative
// to. "C:\GAMES\X" leaves "GAMES\X" with empty dirs; "C:X" leaves "X" with C:'s own current
// directory, whichever drive is current.
uint16_t start(std::string_view* path, DosPath* out) {
  // The limit counts the terminating zero, which path lacks: 127 characters pass, 128 fail.
  if (path->size() + 1 > kDosMaxPath) return kDosPathNotFound;
  int drive = current;
  if (path->size() >= 2 && (*path)[1] == ':') {
    char letter = (*path)[0];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
    if (letter < 'A' || letter > 'Z') return kDosPathNotFound;
    drive = letter - 'A';
    path->remove_prefix(2);
  }
  if (!drive_mounted(drive)) return kDosPathNotFound;
  out->drive = drive;
  bool absolute = !path->empty() && ((*path)[0] == '\\' || (*path)[0] == '/');
  out->dirs = absolute ? std::vector<std::string>() : drives[drive].cwd;
  if (absolute) path->remove_prefix(1);
  return 0;
}

// Moves `out` into one more directory component.
uint16_t enter(DosPath* out, std::string_view component) {
  switch (dots_only(component)) {
    case 1: return 0;
    case 2:
      // Dropping a name leads back to the directory that holds it, so ".." after a symbolic link
      // does not go to the parent of the link's target.
      if (!out->dirs.empty()) out->dirs.pop_back();  // never above the root
      return 0;
    case 0: break;
    default: return kDosPathNotFound;
  }
  // find_entry searches out->host_dir, so it has to catch up with dirs before the lookup.
  out->host_dir = host_dir_of(out->drive, out->dirs);
  DirEntry e;
  if (!find_entry(*out, component, &e) || !is_directory(join_host(out->host_dir, e.host)))
    return kDosPathNotFound;
  out->dirs.push_back(e.host);
  return 0;
}

// For "C:\DIR\RUN.QEL" start leaves "DIR\RUN.QEL", the loop enters DIR, and name becomes "RUN.QEL"
// without being looked up. With `whole` set the last component is entered too and name ends empty.
// After an error out may be partly filled.
uint16_t resolve(std::string_view path, DosPath* out, bool whole) {
  if (uint16_t err = start(&path, out)) return err;
  for (;;) {
    size_t sep = path.find_first_of("\\/");
    if (sep == std::string_view::npos) break;
    std::string_view component = path.substr(0, sep);
    // Two separators in a row fail here; a single trailing one does not, as the loop then ends
    // with path empty.
    if (component.empty()) return kDosPathNotFound;
    if (uint16_t err = enter(out, component)) return err;
    path.remove_prefix(sep + 1);
  }
  if (whole && !path.empty()) {
    if (uint16_t err = enter(out, path)) return err;
    path = {};
  }
  out->host_dir = host_dir_of(out->drive, out->dirs);
  out->name = std::string(path);
  return 0;
}

}  // namespace

void dos_drives_init() {
  for (auto& d : drives) d = Drive();
  listings.clear();
  for (int i = 0; i < kDriveCount; i++) {
    char setting[] = "QEL_DRIVE_?";
    setting[10] = char('A' + i);
    const char* value = std::getenv(setting);
    if (value && *value) mount(i, setting, value);
  }
  // Only an unset variable brings the fallback: a QEL_DRIVE_C that is empty or names no directory
  // leaves C: unmounted.
  if (!drives[2].mounted && !std::getenv("QEL_DRIVE_C")) {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf)) mount(2, "current directory", buf);
  }
  current = 2;
  // Takes the first mounted drive when C: is missing. With none mounted, current stays 2 and start
  // refuses each path.
  for (int i = 0; !drives[current].mounted && i < kDriveCount; i++)
    if (drives[i].mounted) current = i;
}

// The directory must exist when this is called, since realpath has to find it; otherwise, as with
// "", nothing is hidden. The host's root is not accepted either.
void hide_host_directory(const std::string& path) {
  listings.clear();  // what they show changes
  hidden_dir.clear();
  hidden_name.clear();
  if (!canonical(path, &hidden_dir) || hidden_dir == "/") return;
  hidden_name = hidden_dir.substr(hidden_dir.rfind('/') + 1);
}

bool drive_mounted(int drive) { return drive >= 0 && drive < kDriveCount && drives[drive].mounted; }
int current_drive() { return current; }
void set_current_drive(int drive) {
  if (drive_mounted(drive)) current = drive;
}
const std::string& drive_root(int drive) { return drives[drive].root; }

std::string join_host(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string host_dir_of(int drive, const std::vector<std::string>& dirs) {
  std::string path = drives[drive].root;
  for (const auto& d : dirs) path = join_host(path, d);
  return path;
}

bool dos_before(const std::string& a, const std::string& b) {
  bool da = a[0] == '.', db = b[0] == '.';
  if (da != db) return da;
  return a < b;
}

namespace {

// A symbolic link is seen when it leads to something inside its drive.
bool link_visible(int drive, const std::string& host) {
  std::string target;
  return canonical(host, &target) && inside(drives[drive].root, target);
}

std::vector<DirEntry> read_directory(int drive, const std::string& host_dir) {
  std::vector<std::string> names;
  std::vector<bool> links;
  if (DIR* d = ::opendir(host_dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == ".." || hidden(host_dir, name)) continue;
      bool link = false;
      // Links must be recognised, and some file systems report no type, so these two cases need
      // lstat. An entry that vanishes before lstat is left out.
      if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
        std::string host = join_host(host_dir, name);
        struct stat st;
        if (::lstat(host.c_str(), &st) != 0) continue;
        link = S_ISLNK(st.st_mode);
        if (link && !link_visible(drive, host)) continue;
      }
      names.push_back(std::move(name));
      links.push_back(link);
    }
    ::closedir(d);
  }
  // Must come before the loop below, which moves the host names away; index i means the same entry
  // in names, dos and links.
  std::vector<std::string> dos = dos_names_for(names);
  std::vector<DirEntry> entries(names.size());
  for (size_t i = 0; i < names.size(); i++) entries[i] = {std::move(names[i]), std::move(dos[i]), links[i]};
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return dos_before(a.dos, b.dos); });
  return entries;
}


bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The listing of a host directory; a kept one that has not settled only
// when `unsettled_will_do`.
const Listing& listing(int drive, const std::string& host_dir, bool unsettled_will_do = false) {
  struct stat st;
  bool known = ::stat(host_dir.c_str(), &st) == 0;
  auto it = listings.find(host_dir);
  if (known && it != listings.end()) {
    const Listing& l = it->second;
    if ((l.settled || unsettled_will_do) && l.drive == drive && l.device == st.st_dev && l.inode == st.st_ino &&
        same_time(l.mtime, st.st_mtim) && same_time(l.ctime, st.st_ctim))
      return l;
  }
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Clearing ends the references handed out earlier, so a caller must not hold one across calls.
  if (it == listings.end() && listings.size() >= kMaxListings) listings.clear();
  Listing& l = listings[host_dir];
  l = Listing();
  l.drive = drive;
  if (known) {
    l.device = st.st_dev, l.inode = st.st_ino, l.mtime = st.st_mtim, l.ctime = st.st_ctim;
    // With the last change at second 100, a read at 102 is still unsettled (2 is not more than 2)
    // and one at 103 is settled.
    l.settled = now.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) > kTimeGranularity;
  }
  l.entries = read_directory(drive, host_dir);
  for (size_t i = 0; i < l.entries.size(); i++) l.by_dos.emplace(l.entries[i].dos, i);
  return l;
}

}  // namespace

const std::vector<DirEntry>& list_directory(int drive, const std::string& host_dir) {
  return listing(drive, host_dir).entries;
}

// Needed because a change soon after a read can leave the coarse times looking the same.
void directory_changed(const std::string& host_dir) { listings.erase(host_dir); }

uint16_t resolve_parent(std::string_view path, DosPath* out) { return resolve(path, out, false); }
uint16_t resolve_directory(std::string_view path, DosPath* out) { return resolve(path, out, true); }

bool find_entry(const DosPath& dir, std::string_view typed, DirEntry* entry) {
  std::string want;
  if (!dos_normalise(typed, &want)) return false;
  // An unsettled listing will do if it holds the name. Only a miss in an unsettled one costs a
  // second, fresh read; a miss in a settled one is final.
  const Listing* l = &listing(dir.drive, dir.host_dir, true);
  auto it = l->by_dos.find(want);
  if (it == l->by_dos.end() && !l->settled) {
    l = &listing(dir.drive, dir.host_dir);
    it = l->by_dos.find(want);
  }
  if (it == l->by_dos.end()) return false;
  const DirEntry& e = l->entries[it->second];
  // A link's target can change without moving this directory's times, so the verdict in the
  // listing may be out of date.
  if (e.link && !link_visible(dir.drive, join_host(dir.host_dir, e.host))) return false;
  *entry = e;
  return true;
}

const std::vector<std::string>& drive_cwd(int drive) { return drives[drive].cwd; }
void set_drive_cwd(int drive, std::vector<std::string> dirs) { drives[drive].cwd = std::move(dirs); }

namespace {
// The DOS names of host directories from a drive's root, joined by "\".
std::string dos_form(int drive, const std::vector<std::string>& host_names) {
  std::string text;
  std::vector<std::string> walked;
  for (const auto& host : host_names) {
    std::string shown;
    for (auto& e : list_directory(drive, host_dir_of(drive, walked)))
      if (e.host == host) shown = e.dos;
    if (shown.empty() && !dos_normalise(host, &shown)) shown = host_alias(host, 0);
    if (!text.empty()) text += '\\';
    text += shown;
    walked.push_back(host);
  }
  return text;
}
}  // namespace

std::string drive_cwd_text(int drive) { return dos_form(drive, drives[drive].cwd); }

bool host_to_dos_path(const std::string& host, std::string* dos) {
  std::string path;
  if (!canonical(host, &path)) return false;
  int best = -1;
  // Mounts may nest, and the longest root wins: with C: on /srv/dos and D: on /srv/dos/games, a
  // file in the latter belongs to D:. For equal roots the earlier letter stays.
  for (int d = 0; d < kDriveCount; d++)
    if (drives[d].mounted && inside(drives[d].root, path) && (best < 0 || drives[d].root.size() > drives[best].root.size()))
      best = d;
  if (best < 0) return false;
  std::vector<std::string> names;
  // Skips the root and the slash after it. For the root directory itself this is already at or
  // past the end, so no names are collected.
  size_t at = drives[best].root == "/" ? 1 : drives[best].root.size() + 1;
  while (at < path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    names.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  *dos = std::string(1, char('A' + best)) + ":\\" + dos_form(best, names);
  return true;
}

}  // namespace qel
