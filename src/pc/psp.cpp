#include "pc/psp.h"

#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

void psp_init(uint16_t psp, const std::vector<std::string>& args) {
  fill_block(psp, 0, 0, 0x100);
  poke16(psp, 0, 0x20CD);  // INT 20h
  poke16(psp, kPspTopOfMemory, kConventionalEnd);
  std::string tail;
  for (const auto& a : args) tail += " " + a;
  if (tail.size() > kPspTailMax) tail.resize(kPspTailMax);
  poke8(psp, kPspTailLength, uint8_t(tail.size()));
  write_block(psp, kPspTail, tail.data(), tail.size());
  poke8(psp, uint16_t(kPspTail + tail.size()), 0x0D);
}

}  // namespace qel
