#include "values/variable_access.h"

#include <cstring>
#include <memory>

namespace qel {

void copy_far(FarPtr to, FarPtr from, uint32_t n) {
  if (n == 0) return;
  if (far_off(to) + n <= 0x10000 && far_off(from) + n <= 0x10000) {
    std::memmove(host_ptr(to), host_ptr(from), n);
    return;
  }
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[n]);
  read_block(far_seg(from), far_off(from), buffer.get(), n);
  write_block(far_seg(to), far_off(to), buffer.get(), n);
}

}  // namespace qel
