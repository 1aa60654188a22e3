#include "values/variable_access.h"

#include <cstring>
#include <memory>

namespace qel {

void copy_far(FarPtr to, FarPtr from, uint32_t n) {
  if (n == 0) return;
  // Beyond 64 KB the later bytes land on the places of the earlier ones, so
  // only the last 64 KB of the copy can be seen (and a buffer that large
  // will do, whatever count a program gives).
  if (n > 0x10000) {
    uint32_t skip = n - 0x10000;
    to = far_add(to, skip);
    from = far_add(from, skip);
    n = 0x10000;
  }
  if (far_off(to) + n <= 0x10000 && far_off(from) + n <= 0x10000) {
    std::memmove(host_ptr(to), host_ptr(from), n);
    if (any_watched && touches_watched(linear(to), n)) watch_listener(linear(to), n);
    return;
  }
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[n]);
  read_block(far_seg(from), far_off(from), buffer.get(), n);
  write_block(far_seg(to), far_off(to), buffer.get(), n);
}

}  // namespace qel
