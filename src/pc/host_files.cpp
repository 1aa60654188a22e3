#include "pc/host_files.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace qel {

namespace {

// DOS and host separators both work in a program file name given on the
// command line; a name whose case does not match on the host is found
// case-insensitively in its directory.
std::FILE* open_program(const std::string& dos_name) {
  std::string path = dos_name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) return f;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::FILE* found = nullptr;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, base.c_str()) == 0) {
        found = std::fopen((slash == std::string::npos ? std::string(e->d_name) : dir + e->d_name).c_str(), "rb");
        if (found) break;
      }
    }
    closedir(d);
  }
  return found;
}

}  // namespace

bool read_program_file(const std::string& name, std::vector<uint8_t>* out, size_t limit, int* error) {
  errno = 0;
  std::FILE* f = open_program(name);
  if (!f) {
    if (error) *error = errno ? errno : ENOENT;
    return false;
  }
  uint8_t buf[65536];
  size_t n;
  while (out->size() < limit && (n = std::fread(buf, 1, std::min(sizeof buf, limit - out->size()), f)) > 0)
    out->insert(out->end(), buf, buf + n);
  bool failed = std::ferror(f);  // a directory, say
  if (failed && error) *error = errno ? errno : EIO;
  std::fclose(f);
  return !failed;
}


}  // namespace qel
