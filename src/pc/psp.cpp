#include "pc/psp.h"

#include <algorithm>

#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

void psp_init_child(uint16_t psp, uint16_t parent, uint16_t environment, const std::string& tail) {
  fill_block(psp, 0, 0, 0x100);
  poke16(psp, 0, 0x20CD);  // INT 20h
  poke16(psp, kPspTopOfMemory, kConventionalEnd);
  poke16(psp, kPspParent, parent);
  poke16(psp, kPspEnvironment, environment);
  fill_block(psp, kPspFcb1 + 1, ' ', 11);
  fill_block(psp, kPspFcb2 + 1, ' ', 11);
  size_t n = std::min<size_t>(tail.size(), kPspTailMax);
  poke8(psp, kPspTailLength, uint8_t(n));
  write_block(psp, kPspTail, tail.data(), n);
  poke8(psp, uint16_t(kPspTail + n), 0x0D);
}

void psp_init(uint16_t psp, const std::vector<std::string>& args) {
  std::string tail;
  for (const auto& a : args) tail += " " + a;
  psp_init_child(psp, psp, 0, tail);
}

}  // namespace qel
