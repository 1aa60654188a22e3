// Digit generation, the general and fixed conversions, and the parser.
#include "numbers/number_text.h"

#include <cstring>

#include "machine/run_time_state.h"
#include "numbers/extended.h"
#include "numbers/real.h"

namespace qel {

namespace {

// FormatReal is the one conversion here that reads this setting. The two characters below are only
// handed out through their getters: both conversions in this file write '.' themselves, and the
// parser accepts only '.'.
int digits_setting = 15;
char point_char = '.';
char separator_char = ',';
KEPT_WITH_THE_RUN(digits_setting);
KEPT_WITH_THE_RUN(point_char);
KEPT_WITH_THE_RUN(separator_char);

// The significand has its leading one in bit 63, so A0h in the top byte means 1.25, and 1.25 x 2^3
// is 10.
constexpr Ext kExtTen{0xA000000000000000, Ext::kBias + 3};

}  // namespace

int significant_digits() { return digits_setting; }
// Settings of 18 to 20 are kept and reported as given, but FormatReal uses no more than the 17
// generated digits.
void set_significant_digits(int32_t n) { digits_setting = n < 3 ? 3 : n > 20 ? 20 : n; }
char decimal_point_char() { return point_char; }
char thousands_separator_char() { return separator_char; }
void set_decimal_comma(int32_t v) {
  bool point = v & 2;
  point_char = point ? '.' : ',';
  separator_char = point ? ',' : '.';
}

// Scales |x| by powers of ten until one integer digit stands before the point, then peels digits
// off in fixed point. Nothing is rounded here; callers round on a later digit.
void RealDigits(uint64_t x, DigitString* out) {
  out->negative = false;
  if (real_is_zero(x)) {
    std::memset(out->digits, '0', 17);
    out->exponent = 1;
    return;
  }
  out->negative = real_is_negative(x);
  Ext v = RealToExt(x & ~kRealSign);
  int e = 0;
  Ext w;
  if (v.exponent() >= Ext::kBias) {
    // For 8 the loop goes past 10, which has the same binary exponent, and stops at p = 100 with e
    // = 2. After the multiplication by ten w is then about 0.8, and the loop below scales once
    // more and lowers e to 1.
    Ext p = kExtOne;  // the power of ten above v, by binary exponent
    while (v.exponent() >= p.exponent()) {
      ExtTimesTen(p);
      e++;
    }
    w = ext_div(v, p);
  } else {
    int k = 0;
    while (v.exponent() <= Ext::kBias - 1) {
      ExtTimesTen(v);
      k++;
    }
    // v now lies in [1, 10) after k steps. For 0.05, k is 2 and e becomes -1, which reads as 0.5 x
    // 10^-1.
    e = 1 - k;
    w = ext_div(v, kExtTen);
  }
  ExtTimesTen(w);
  // Bring w into [1, 10) with its integer part in the top four bits.
  uint64_t fraction;
  for (;;) {
    int we = w.exponent();
    // 10 has the exponent kBias + 3 and the top byte A0h. Values from 10 up would still fit four
    // bits but give no decimal digit, so they become 1 followed by zeros, one decimal place
    // higher.
    if (we > Ext::kBias + 3 || (we == Ext::kBias + 3 && (w.sig >> 56) >= 0xA0)) {
      out->digits[0] = '1';
      std::memset(out->digits + 1, '0', 16);
      out->exponent = e + 1;
      return;
    }
    if (we >= Ext::kBias) {
      // Moves the units bit to bit 60. For 1.5 the shift is 3, which leaves 1 in the top four bits
      // and the fraction in the 60 below.
      fraction = w.sig >> (Ext::kBias + 3 - we);
      break;
    }
    ExtTimesTen(w);
    e--;
  }
  constexpr uint64_t kLow60 = (1ull << 60) - 1;
  for (int i = 0; i < 17; i++) {
    out->digits[i] = char('0' + (fraction >> 60));
    // The integer part must be masked off first: a 60-bit rest times ten stays below 2^64, and its
    // next digit lands in the top four bits.
    fraction = (fraction & kLow60) * 10;
  }
  out->exponent = e;
}

size_t FormatReal(uint64_t x, char* out) {
  if (real_is_zero(x)) {
    out[0] = '0';
    return 1;
  }
  DigitString d;
  RealDigits(x, &d);
  // With all 17 digits in use there is no further digit to round on, so the last one stays
  // truncated.
  int n = digits_setting < 17 ? digits_setting : 17;
  char digits[18];
  std::memcpy(digits, d.digits, 17);
  int e = d.exponent - 1;  // the value is d.ddd x 10^e
  // Rounding here repairs the truncated digits: 1.5 arrives as 14999999999999999, the nines drop
  // out, the 4 becomes 5, and n = 2 digits remain.
  if (n < 17 && digits[n] >= '5') {
    int i = n - 1;
    while (i >= 0 && digits[i] == '9') i--;  // carried nines drop out
    // Nothing but nines: the value rounds to the next power of ten, a single 1 with e one higher.
    if (i < 0) {
      digits[0] = '1';
      n = 1;
      e++;
    } else {
      digits[i]++;
      n = i + 1;
    }
  }
  while (n > 1 && digits[n - 1] == '0') n--;
  char* p = out;
  if (d.negative) *p++ = '-';
  // Tested after rounding, because a carry may have raised e: a value just below 10^12 that rounds
  // up to it takes the exponent form.
  if (e >= -6 && e <= 11) {
    if (e >= 0) {
      // Places beyond the kept digits are filled with zeros, so n = 1 and e = 2 write "100".
      for (int i = 0; i <= e; i++) *p++ = i < n ? digits[i] : '0';
      if (n > e + 1) {
        *p++ = '.';
        for (int i = e + 1; i < n; i++) *p++ = digits[i];
      }
    } else {
      *p++ = '0';
      *p++ = '.';
      for (int i = -1; i > e; i--) *p++ = '0';
      for (int i = 0; i < n; i++) *p++ = digits[i];
    }
  } else {
    *p++ = digits[0];
    *p++ = '.';
    if (n > 1) {
      for (int i = 1; i < n; i++) *p++ = digits[i];
    } else {
      *p++ = '0';
    }
    *p++ = 'E';
    *p++ = e < 0 ? '-' : '+';
    int a = e < 0 ? -e : e;
    *p++ = char('0' + a / 100);
    *p++ = char('0' + a / 10 % 10);
    *p++ = char('0' + a % 10);
  }
  return size_t(p - out);
}

std::string format_real(uint64_t x) {
  char text[kFormatRealMax];
  return std::string(text, FormatReal(x, text));
}

std::string right_justify(std::string_view text, int32_t width) {
  // Must come before the conversion to size_t, which would turn a negative width into a huge one.
  if (width <= 0) return std::string();
  size_t w = size_t(width);
  if (text.size() >= w) return std::string(text.substr(text.size() - w));
  return std::string(w - text.size(), ' ').append(text);
}

std::string FormatRealFixed(uint64_t x, int32_t width, int32_t decimals) {
  // The width is settled first because it is the upper bound for the decimals.
  if (width > 600) width = 600;
  if (width < 0) width = 0;
  if (decimals > width) decimals = width;
  if (decimals < 0) decimals = 0;
  DigitString d;
  RealDigits(x, &d);
  // The digit of index i has the weight 10^(E - 1 - i); beyond the 17
  // generated ones, and before the first, digits are zeros.
  auto digit = [&](int i) { return i >= 0 && i < 17 ? d.digits[i] : '0'; };
  // `number` holds one spare character, then integer_digits digits, then the decimals. A value
  // below 1 starts at a negative index to get its leading zeros: with E = -1 and two decimals,
  // indices -2, -1 and 0 give "0", "0" and the first generated digit, as in 0.07.
  int integer_digits = d.exponent > 0 ? d.exponent : 1;
  int first = d.exponent > 0 ? 0 : d.exponent - 1;  // index of the first digit written
  std::string number(1, '0');  // room for a carry out of the first digit
  for (int i = first; i < d.exponent + decimals; i++) number += digit(i);
  int round_index = d.exponent + decimals;
  // A negative index means the value is below a tenth of the last place written, so it cannot
  // round up; from 17 on the digits count as zeros. 0.07 with one decimal rounds on index 0 and
  // gives 0.1.
  if (round_index >= 0 && round_index < 17 && d.digits[round_index] >= '5') {
    size_t i = number.size() - 1;
    while (number[i] == '9') number[i--] = '0';
    // The leading '0' stops the run of nines at the latest. 9.96 with one decimal turns "099" into
    // "100", and the spare character then becomes part of the integer digits, giving 10.0.
    number[i]++;
  }
  size_t lead = number[0] == '0' ? 1 : 0;
  std::string text = d.negative ? "-" : "";
  text.append(number, lead, size_t(integer_digits) + 1 - lead);
  if (decimals > 0) {
    text += '.';
    text.append(number, size_t(integer_digits) + 1, std::string::npos);
  }
  return right_justify(text, width);
}

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

int radix_digit(char c, int base) {
  // 99 lies above every base, so characters that are no digits and digits too large for the base,
  // such as '9' in octal, both end as -1.
  int v = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
  return v < base ? v : -1;
}

// "$", "%" or "&" and a letter: the base, and the characters of the prefix.
int radix_prefix(std::string_view s, size_t pos, size_t* prefix) {
  if (pos >= s.size()) return 0;
  *prefix = 1;
  if (s[pos] == '$') return 16;
  if (s[pos] == '%') return 2;
  if (s[pos] != '&' || pos + 1 >= s.size()) return 0;
  *prefix = 2;
  // Setting bit 5 folds upper case to lower case.
  switch (s[pos + 1] | 0x20) {
    case 'h': return 16;
    case 'x': return 2;
    case 'o':
    case 'q': return 8;
  }
  return 0;
}

// 10^k as an extended value: exact up to 10^27.
Ext power_of_ten(int k) {
  Ext p = kExtOne;
  // 10^27 is 5^27 x 2^27, and 5^27 still fits the 64-bit significand. Larger powers are built from
  // blocks of 27, so the recursion goes one level deep.
  if (k <= 27) {
    for (int i = 0; i < k; i++) ExtTimesTen(p);
    return p;
  }
  Ext step = power_of_ten(27);
  for (; k > 27; k -= 27) ExtMul(p, step);
  return ext_mul(p, power_of_ten(k));
}

// Rounds to a real, 0 when the value lies outside the real range.
uint64_t ext_to_real_or_zero(const Ext& v) {
  if (v.is_zero()) return 0;
  // Changes from the bias of the extended format to that of a real, whose exponent field must lie
  // in 1 ... 7FEh.
  int e = v.exponent() - 0x3C00;
  if (e < 1 || e > kRealMaxExponent) return 0;
  if (e == kRealMaxExponent && (v.sig >> 10) == (1ull << 54) - 1) return 0;  // would round past the top
  return ExtToReal(v);
}

}  // namespace

ParsedNumber parse_number(std::string_view s) {
  ParsedNumber r;
  size_t pos = 0;
  while (pos < s.size() && s[pos] == ' ') pos++;
  size_t prefix = 0;
  if (int base = radix_prefix(s, pos, &prefix)) {
    size_t i = pos + prefix;
    uint64_t value = 0;
    for (int digit; i < s.size() && (digit = radix_digit(s[i], base)) >= 0; i++) {
      uint64_t next = value * unsigned(base) + unsigned(digit);
      // The length then ends before that digit: "$1FFFFFFFF" yields 1FFFFFFFh and length 9.
      if (next > 0xFFFFFFFF) break;  // the digit that would overflow is not taken
      value = next;
    }
    // A prefix without a digit is no number, so the length stays 0.
    if (i == pos + prefix) return r;
    r.length = i;
    r.is_integer = true;
    r.integer = int32_t(uint32_t(value));
    r.real = int_to_real(r.integer);
    return r;
  }
  size_t i = pos;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Up to 19 significant digits exactly; later ones only move the exponent.
  uint64_t mantissa = 0;
  int significant = 0, scale = 0;
  bool digits = false, point = false;
  for (; i < s.size(); i++) {
    char c = s[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!is_digit(c)) break;
    digits = true;
    // Leading zeros are not counted as significant, but after the point they still lower the
    // scale: "0.05" gives mantissa 5 and scale -2. Nineteen digits fit 64 bits.
    if (significant < 19) {
      if (mantissa != 0 || c != '0') {
        mantissa = mantissa * 10 + unsigned(c - '0');
        significant++;
      }
      if (point) scale--;
    } else if (!point) {
      scale++;
    }
  }
  if (!digits) return r;
  bool exponent_given = false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    bool exp_negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp_negative = s[j++] == '-';
    // Without a digit after it the letter is not part of the number: "12E" has length 2 and stays
    // an integer.
    if (j < s.size() && is_digit(s[j])) {
      int exponent = 0;
      for (; j < s.size() && is_digit(s[j]); j++)
        if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
      scale += exp_negative ? -exponent : exponent;
      exponent_given = true;
      i = j;
    }
  }
  r.length = i;
  // The negative limit is one larger, so "-2147483648" is still an integer; the negation below is
  // done unsigned because 2^31 has no int32_t form.
  if (!point && !exponent_given && mantissa <= (negative ? 0x80000000u : 0x7FFFFFFFu) && significant <= 10 &&
      scale == 0) {
    r.is_integer = true;
    r.integer = int32_t(negative ? 0u - uint32_t(mantissa) : uint32_t(mantissa));
    r.real = int_to_real(r.integer);
    return r;
  }
  if (mantissa == 0) return r;  // +0, whatever the exponent
  int magnitude = significant + scale;  // the value lies below 10^magnitude
  // Far outside the real range the result is 0 with the length kept, as for "1E400". This also
  // bounds the powers of ten computed below.
  if (magnitude > 330 || magnitude < -330) return r;
  int zeros = __builtin_clzll(mantissa);
  // Shifts the leading one to bit 63: 5 has 61 leading zeros and becomes 1.25 x 2^2.
  Ext v{mantissa << zeros, uint16_t(Ext::kBias + 63 - zeros)};
  if (scale > 0) ExtMul(v, power_of_ten(scale));
  if (scale < 0) ExtDiv(v, power_of_ten(-scale));
  r.real = ext_to_real_or_zero(v);
  if (negative && r.real) r.real |= kRealSign;
  return r;
}

}  // namespace qel
