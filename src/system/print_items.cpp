// PRINT items that need nothing but OutputChars: literals, characters,
// spaces, line ends and integers.
#include <cstdio>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "screen/output.h"
#include "system/channel_output.h"

namespace qel {

namespace {
uint8_t literal_copy[0x10000];
}

// Operand: length word L, then L bytes padded to a whole word.
void op_PrintLiteral() {
  uint16_t length = fetch_word();
  if (uint32_t(M.ip) + length <= 0x10000) {
    OutputChars(M.code + M.ip, length);
  } else {  // only a program that jumped into its own data gets here
    read_block(M.code_seg, M.ip, literal_copy, length);
    OutputChars(literal_copy, length);
  }
  M.ip = uint16_t(M.ip + ((length + 1) & ~1));
}

void op_PrintNewline() {
  OutputChars(reinterpret_cast<const uint8_t*>("\r\n"), 2);
  SyncCursor();
}

void op_PrintSpace() { OutputChar(' '); }

void op_PrintChar() { OutputChar(uint8_t(pop_int())); }

void op_PrintLong() {
  char text[16];
  int n = std::snprintf(text, sizeof text, "%d", pop_int());
  OutputChars(reinterpret_cast<const uint8_t*>(text), size_t(n));
}

}  // namespace qel

namespace qel {

namespace {
void spaces(int n) {
  static const uint8_t kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (n > 0) {
    int k = n < 16 ? n : 16;
    OutputChars(kBlanks, size_t(k));
    n -= k;
  }
}
}  // namespace

// Print zones are 16 wide; the item always gives at least one space.
void op_PrintComma() {
  OutputChar(' ');
  spaces((16 - printColumn % 16) % 16);
}

void op_SyncCursor() { SyncCursor(); }

void op_PrintTab() {
  uint8_t n = uint8_t(pop_int());
  if (n < uint8_t(printColumn)) OutputChars(reinterpret_cast<const uint8_t*>("\r\n"), 2);
  while (uint8_t(printColumn) < n) OutputChar(' ');
}

void op_PrintSpc() { spaces(pop_int() & 0xFF); }

}  // namespace qel
