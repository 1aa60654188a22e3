/*
 * Builds a program segment prefix in PC memory: it joins the arguments into a command tail, stores
 * it with its length, and parses the first two arguments into the default FCBs.
 */
#include "pc/psp.h"

#include "pc/dos_names.h"
#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

namespace {

bool delimiter(char c) { return std::string_view(" \t,;=").find(c) != std::string_view::npos; }

}  // namespace

void fill_default_fcbs(uint16_t seg, uint16_t first, uint16_t second, std::string_view tail) {
  uint8_t fcb[kFcbNameBytes];
  parse_fcb_name(tail, 0, fcb);
  write_block(seg, first, fcb, sizeof fcb);
  // Steps over the first argument: for " A.TXT B.TXT" it stops at 6, the blank before B.TXT.
  size_t at = 0;
  while (at < tail.size() && delimiter(tail[at])) at++;
  while (at < tail.size() && !delimiter(tail[at])) at++;
  parse_fcb_name(tail, at, fcb);
  write_block(seg, second, fcb, sizeof fcb);
}

void psp_init(uint16_t psp, const std::vector<std::string>& args) {
  fill_block(psp, 0, 0, 0x100);
  poke16(psp, 0, 0x20CD);  // INT 20h
  poke16(psp, kPspTopOfMemory, kConventionalEnd);
  std::string tail;
  for (const auto& a : args) tail += " " + a;
  // With 126 characters the closing CR lands at FFh, the last byte of the PSP.
  if (tail.size() > kPspTailMax) tail.resize(kPspTailMax);
  poke8(psp, kPspTailLength, uint8_t(tail.size()));
  write_block(psp, kPspTail, tail.data(), tail.size());
  poke8(psp, uint16_t(kPspTail + tail.size()), 0x0D);
  fill_default_fcbs(psp, kPspFcb1, kPspFcb2, tail);
}

}  // namespace qel
