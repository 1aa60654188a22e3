// PRINT items of numbers: reals in the general and fixed conversions, and
// integers in hexadecimal, octal, binary and width-filled decimal.
#include <string>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "numbers/number_text.h"
#include "screen/output.h"
#include "system/channel_output.h"

namespace qel {

namespace {

constexpr int kMaxDigitWidth = 39;

// The digits of v in base 2^bits (1, 3 or 4), at least one.
std::string radix_digits(uint32_t v, int bits) {
  char buffer[32];
  char* p = buffer + sizeof buffer;
  do {
    *--p = "0123456789ABCDEF"[v & ((1u << bits) - 1)];
    v >>= bits;
  } while (v);
  return std::string(p, size_t(buffer + sizeof buffer - p));
}

// Exactly w characters (w clamped to 0 ... 39): the digits right-aligned
// with "0" on the left, or their last w.
std::string zero_filled(const std::string& digits, int32_t w) {
  if (w < 0) w = 0;
  if (w > kMaxDigitWidth) w = kMaxDigitWidth;
  size_t width = size_t(w);
  if (digits.size() >= width) return digits.substr(digits.size() - width);
  return std::string(width - digits.size(), '0') + digits;
}

// The width forms: the value was pushed first, the width is on top.
void print_radix_width(int bits) {
  int32_t w = pop_int();
  OutputText(zero_filled(radix_digits(uint32_t(pop_int()), bits), w));
}

}  // namespace

void op_PrintReal() {
  char text[kFormatRealMax];
  size_t n = FormatReal(pop_bits(), text);
  OutputChars(reinterpret_cast<const uint8_t*>(text), n);
}

// Real, width, decimals, pushed in that order.
void op_PrintRealFixed() {
  int32_t decimals = pop_int();
  int32_t width = pop_int();
  OutputText(FormatRealFixed(pop_bits(), width, decimals));
}

void op_PrintHex() { OutputText(radix_digits(uint32_t(pop_int()), 4)); }
void op_PrintOct() { OutputText(radix_digits(uint32_t(pop_int()), 3)); }
void op_PrintBin() { OutputText(radix_digits(uint32_t(pop_int()), 1)); }
void op_PrintHexWidth() { print_radix_width(4); }
void op_PrintOctWidth() { print_radix_width(3); }
void op_PrintBinWidth() { print_radix_width(1); }

// A negative value shows its magnitude with "-" as the first character.
void op_PrintDecWidth() {
  int32_t w = pop_int();
  int32_t v = pop_int();
  uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
  std::string text = zero_filled(std::to_string(magnitude), w);
  if (v < 0 && !text.empty()) text[0] = '-';
  OutputText(text);
}

}  // namespace qel
