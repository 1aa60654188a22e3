// The file selector's list: the entries of a directory (subdirectories
// first, then the files a mask matches) or the drives, 16 bytes each in a
// DOS block of their own, read through the stand-in DOS.  And the path
// rules: the current directory, and a path split into directory and mask.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// Entry bytes: 0 "\" subdirectory, " " file, "#" drive; 1 blank; 2-9 the
// name padded with blanks; 10 "." when there is an extension; 11-13 the
// extension; 14-15 zero (a drive: blanks to 14, zero in 15).
constexpr int kEntryBytes = 16, kMaxEntries = 500;
constexpr size_t kMaxPath = 200, kMaxMask = 20;

class FileList {
 public:
  FileList() = default;
  ~FileList();
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // The block for the entries (and the search's pattern and record); false
  // when memory is lacking.
  bool allocate();
  // Reads the directory with the mask; a directory that cannot be searched
  // gives an empty list.
  void read_directory(const std::string& directory, const std::string& mask);
  void read_drives();

  int size() const { return count_; }
  // The 16 bytes of entry i.
  std::string entry(int i) const;

 private:
  void add(char kind, const std::string& name);
  void search(const std::string& pattern, uint16_t attribute, bool directories);
  void sort();

  uint16_t block_ = 0;
  int count_ = 0;
};

// The current drive and its current directory: "C:" at the root, else
// "C:\DIR".
std::string current_directory();
// Drives A and B, and each of C to Z that has a current directory.
uint32_t drive_mask();

struct SplitPath {
  std::string directory;  // "X:" or "X:\DIR", at most 200 characters
  std::string mask;       // "*.*" when the path names no file part
};
SplitPath split_path(const std::string& path);

}  // namespace qel
