// Numbers to text and text to numbers: the digit generator, the general
// and fixed-decimals conversions every printed number goes through, and the
// parser behind VAL, READ and INPUT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

// Seventeen decimal digits D, a decimal exponent E and the sign, such that
// |x| is about 0.D x 10^E.  The digits are generated with the truncating
// extended operations, so 1.5 gives 14999999999999999 (E = 1).  A zero
// gives 17 zeros and E = 1.
struct DigitString {
  char digits[17];
  int exponent;
  bool negative;
};
void RealDigits(uint64_t x, DigitString* out);

// The significant-digits setting of the general conversion, 3 ... 20
// (default 15), and the picture formatter's decimal point and thousands
// separator.
int significant_digits();
void set_significant_digits(int32_t n);  // clamped to 3 ... 20
char decimal_point_char();
char thousands_separator_char();
// Bit 1 set: "." and ","; otherwise "," and ".".
void set_decimal_comma(int32_t v);

// The general conversion: shortest fixed notation for 0.000001 <= |x| <
// 10^12 after rounding to the significant-digits setting, exponent notation
// ("1.0E+012", "-2.5E-300") otherwise; "-" for negatives, no blank.
// Writes at most kFormatRealMax characters, no terminator; returns the count.
constexpr size_t kFormatRealMax = 32;
size_t FormatReal(uint64_t x, char* out);
std::string format_real(uint64_t x);

// The fixed conversion: `decimals` digits after the point (no point for
// 0), rounded on the next generated digit, integer digits in full,
// right-justified in `width` characters (cut to the last `width` when
// longer).  Widths above 600 count as 600, decimals above the width as the
// width, negative values as 0.
std::string FormatRealFixed(uint64_t x, int32_t width, int32_t decimals);

// Right-justifies text in `width` characters: blanks on the left, or only
// the last `width` characters when it is longer.
std::string right_justify(std::string_view text, int32_t width);

// The leading number of a text.  `length` counts the characters that form
// it, leading blanks included (0 when there is none, and then the value is
// 0).  Radix forms ("$FF", "&HFF", "&O17", "&Q17", "%101", "&X101") and
// decimal texts without point or exponent that fit 32 bits are integer
// results; other decimal texts are real results, rounded from the
// extended value (half up in magnitude), 0 when out of the real range.
struct ParsedNumber {
  size_t length = 0;        // 0: no number
  bool is_integer = false;  // the integer form is the value
  int32_t integer = 0;
  uint64_t real = 0;        // the value as a real, for every result
};
ParsedNumber parse_number(std::string_view text);

}  // namespace qel
