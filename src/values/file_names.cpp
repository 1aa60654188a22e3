/*
 * Turns a string value into a zero-terminated name in the data segment, cutting it to fit the
 * buffer.
 */
#include "values/file_names.h"

#include <algorithm>

#include "values/string_heap.h"

namespace qel {

FarPtr dos_name_arg(FarPtr owner, uint16_t at, size_t max) {
  StringBytes text(owner);
  size_t n = std::min<size_t>(text.size(), max);
  write_block(kDataSeg, at, text.data(), n);
  poke8(kDataSeg, uint16_t(at + n), 0);
  ReleaseTemp(owner);
  return far_ptr(kDataSeg, at);
}

}  // namespace qel
