/*
 * Keeps one DOS handle and the flag that says whether it is live. Starting another file first
 * closes the held one, and a failed start leaves the object closed. Data crosses in pieces through
 * the shared transfer buffer, whose earlier contents are lost.
 */
#include "machine/dos_file.h"

#include <algorithm>

#include "machine/data_segment.h"
#include "pc/dos_calls.h"

namespace qel {

namespace {
constexpr FarPtr kBuffer = far_ptr(kDataSeg, kDsTransferBuffer);
}  // namespace

uint16_t DosFile::create(FarPtr name) {
  close();
  uint16_t err = doscall::create(name, &handle_);
  open_ = err == 0;
  return err;
}

uint16_t DosFile::create_unique(FarPtr directory) {
  close();
  uint16_t err = doscall::create_unique(directory, &handle_);
  open_ = err == 0;
  return err;
}

uint16_t DosFile::open(FarPtr name, uint8_t access) {
  close();
  uint16_t err = doscall::open(name, access, &handle_);
  open_ = err == 0;
  return err;
}

uint16_t DosFile::close() {
  if (!open_) return 0;
  // Cleared before the call, so a close that fails is not tried again by the destructor.
  open_ = false;
  return doscall::close(handle_);
}

bool DosFile::write(const void* bytes, size_t n) {
  auto* b = static_cast<const uint8_t*>(bytes);
  for (size_t done = 0; done < n;) {
    // 2500 bytes go as 1024, 1024 and 452; a failure leaves the earlier pieces written.
    uint16_t m = uint16_t(std::min<size_t>(n - done, kTransferBufferSize)), written;
    write_block(kDataSeg, kDsTransferBuffer, b + done, m);
    if (!open_ || doscall::write(handle_, kBuffer, m, &written) || written != m) return false;
    done += m;
  }
  return true;
}

bool DosFile::read(void* bytes, size_t n) {
  auto* b = static_cast<uint8_t*>(bytes);
  for (size_t done = 0; done < n;) {
    uint16_t m = uint16_t(std::min<size_t>(n - done, kTransferBufferSize)), got;
    if (!open_ || doscall::read(handle_, kBuffer, m, &got) || got != m) return false;
    read_block(kDataSeg, kDsTransferBuffer, b + done, m);
    done += m;
  }
  return true;
}

bool DosFile::seek(uint32_t position) { return open_ && doscall::seek(handle_, 0, int32_t(position)) == 0; }

// Leaves the position at the end of the file, so seek before reading on.
bool DosFile::size(uint32_t* bytes) { return open_ && doscall::seek(handle_, 2, 0, bytes) == 0; }

bool DosFile::truncate() {
  uint16_t written;
  // DOS sets the file's end on a write of zero bytes; write() cannot ask for that, as its loop
  // skips n = 0.
  return open_ && doscall::write(handle_, kBuffer, 0, &written) == 0;
}

}  // namespace qel
