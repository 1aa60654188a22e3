// A file the run time keeps for itself below the channels (the item
// store's swap, index and state files, the save-under swap file), through
// the DOS calls of pc/dos_calls.h.  Host bytes go to and from DOS through
// the transfer buffer of the data segment; a transfer that moves fewer
// bytes than asked fails.  The handle is closed when the object goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/memory.h"

namespace qel {

class DosFile {
 public:
  DosFile() = default;
  ~DosFile() { close(); }
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Each gives 0 or the DOS error code.
  uint16_t create(FarPtr name);
  uint16_t create_unique(FarPtr directory);  // the new name is appended to the path
  uint16_t open(FarPtr name, uint8_t access);  // 0 read, 1 write, 2 both
  uint16_t close();                            // 0 when it was not open

  bool is_open() const { return open_; }
  bool write(const void* bytes, size_t n);
  bool read(void* bytes, size_t n);
  bool seek(uint32_t position);
  bool size(uint32_t* bytes);
  // Cuts the file at the position.
  bool truncate();

 private:
  uint16_t handle_ = 0;
  bool open_ = false;
};

}  // namespace qel
