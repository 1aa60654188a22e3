// Format of the machine-state file, little-endian:
//   8 bytes   "QELEMS" 1Ah 01h (signature and format 1)
//   2         number of handles
//   per handle: handle number (2), page count (2), the pages (16 KB each)
#include "pc/ems_machine_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "pc/dos_drives.h"
#include "pc/ems_manager.h"

namespace qel {

namespace {

constexpr char kSignature[8] = {'Q', 'E', 'L', 'E', 'M', 'S', 0x1A, 0x01};
// The largest valid file: 10 bytes of signature and count, 4 for each handle, and all pages in
// use.
constexpr size_t kMaxFileBytes = 10 + 4 * size_t(kEmsMaxHandles) + size_t(kEmsMaxPages) * kEmsPageBytes;

// Zero or more while this run holds the lock on the state directory; only then does detach touch
// the state file.
int lock_fd = -1;
std::string state_file;

void note(const std::string& text) { std::fprintf(stderr, "qelrun: %s\n", text.c_str()); }

// False when the file is there but cannot be read whole (or is too large
// to be one); a missing file reads as empty.
bool read_whole(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat st;
  // The size is checked before the buffer is made, so an oversized file costs no memory.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxFileBytes;
  if (ok) {
    out->resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out->size()) {
      ssize_t n = ::read(fd, out->data() + done, out->size() - done);
      // A read may give fewer bytes than asked, hence the loop; an error or an early end leaves
      // done short and the result false.
      if (n <= 0) break;
      done += size_t(n);
    }
    ok = done == out->size();
  }
  ::close(fd);
  return ok;
}

uint16_t word_at(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// The handles the file describes; "" or what is wrong with it.
std::string parse(const std::vector<uint8_t>& b, std::vector<EmsHandleImage>* handles) {
  // The length test comes first, so that the signature and the count can be read within the
  // buffer.
  if (b.size() < 10 || std::memcmp(b.data(), kSignature, 8) != 0) return "it is not a machine-state file";
  uint16_t count = word_at(b, 8);
  if (count > kEmsMaxHandles) return "it names too many handles";
  size_t at = 10;
  // Handle numbers start at 1, so the array has one more entry and index 0 stays unused.
  bool seen[kEmsMaxHandles + 1] = {};
  for (uint16_t i = 0; i < count; i++) {
    // The subtraction cannot wrap: at moves only past bytes already found to be there, so it never
    // exceeds the size.
    if (b.size() - at < 4) return "it ends early";
    uint16_t number = word_at(b, at), pages = word_at(b, at + 2);
    at += 4;
    if (number == 0 || number > kEmsMaxHandles || seen[number]) return "it names a handle twice or out of range";
    if (pages == 0 || pages > kEmsMaxPages) return "it gives a handle no pages or too many";
    if (b.size() - at < size_t(pages) * kEmsPageBytes) return "it ends early";
    seen[number] = true;
    handles->push_back({number, std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + size_t(pages) * kEmsPageBytes))});
    at += size_t(pages) * kEmsPageBytes;
  }
  if (at != b.size()) return "it has bytes after its last handle";
  return "";
}

bool write_whole(const std::string& path, const std::vector<EmsHandleImage>& handles) {
  // Written beside the state file and renamed over it at the end, so the old state stays whole
  // until the new one is complete.
  std::string temp = path + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  auto put = [&](const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    while (n > 0) {
      ssize_t w = ::write(fd, c, n);
      if (w <= 0) return false;
      c += w;
      n -= size_t(w);
    }
    return true;
  };
  auto put_word = [&](uint16_t w) {
    uint8_t b[2] = {uint8_t(w), uint8_t(w >> 8)};
    return put(b, 2);
  };
  bool ok = put(kSignature, 8) && put_word(uint16_t(handles.size()));
  for (const EmsHandleImage& h : handles)
    ok = ok && put_word(h.number) && put_word(uint16_t(h.pages.size() / kEmsPageBytes)) && put(h.pages.data(), h.pages.size());
  // The call stands before "&& ok" so that it runs even after a failed write, and likewise the
  // close below, which must free the descriptor. Flushing before the rename keeps the new name
  // from pointing at data not yet stored.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace

// QEL_STATE_DIR is taken as given, even when relative; the other two count only as absolute paths.
// An empty result means that nothing is kept.
std::string ems_state_directory() {
  if (const char* d = std::getenv("QEL_STATE_DIR")) return d;
  if (const char* x = std::getenv("XDG_STATE_HOME"); x && x[0] == '/') return std::string(x) + "/qelrun";
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') return std::string(h) + "/.local/state/qelrun";
  return "";
}

void ems_machine_state_attach() {
  // Saves and unlocks what an earlier attach holds; otherwise the lock below would be refused by
  // this process's own first descriptor.
  ems_machine_state_detach();
  std::string dir = ems_state_directory();
  if (ems_total_pages() == 0 || dir.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  hide_host_directory(dir);  // a program never reaches the machine's own state through a drive
  int fd = ::open((dir + "/ems.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    note("expanded memory cannot be kept in " + dir + ": " + std::strerror(errno));
    return;
  }
  // Does not wait for another run. On failure lock_fd stays -1, so this run's detach leaves the
  // other run's state alone.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    note("another run holds the expanded memory kept in " + dir + "; this run starts with its own");
    return;
  }
  lock_fd = fd;
  state_file = dir + "/ems.state";
  std::vector<uint8_t> bytes;
  // The lock is kept on this path and on a parse fault, so detach later puts this run's memory in
  // the file's place.
  if (!read_whole(state_file, &bytes)) {
    note("cannot read " + state_file + "; expanded memory starts empty");
    return;
  }
  // A missing file and one of no length both mean a fresh start, without a note.
  if (bytes.empty()) return;
  std::vector<EmsHandleImage> handles;
  std::string fault = parse(bytes, &handles);
  if (!fault.empty()) {
    note(state_file + " is not used: " + fault + "; expanded memory starts empty");
    return;
  }
  // Here the lock is given up, which makes detach do nothing and so leaves the file for a run with
  // more memory.
  if (!ems_import_handles(std::move(handles))) {
    note(state_file + " is not used: it needs more expanded memory than QEL_EMS gives; it is kept as it is");
    ::close(lock_fd);
    lock_fd = -1;
  }
}

void ems_machine_state_detach() {
  if (lock_fd < 0) return;
  // The handles must still be in the manager at this point, as this is where they are saved. With
  // none left the file is removed, which the next attach reads as empty.
  std::vector<EmsHandleImage> handles = ems_export_handles();
  if (handles.empty()) {
    ::unlink(state_file.c_str());
  } else if (!write_whole(state_file, handles)) {
    note("cannot write " + state_file + ": the expanded memory of this run is lost");
  }
  ::close(lock_fd);
  // The lock is released only after the file is finished, so the next run cannot read it halfway;
  // -1 makes a second detach harmless.
  lock_fd = -1;
}

}  // namespace qel
