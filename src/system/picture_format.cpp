// The picture formatter of formatted output: string fields ("!", "&",
// "\...\") and numeric fields of "#", "$", "*", "+", "-", the decimal
// point, the thousands separator and "^" exponent positions.
//
// The format string stays on the value stack for the whole statement; bytes
// 4-5 of its slot hold the position where the next item's search starts.
#include <cstring>
#include <string>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "numbers/number_text.h"
#include "numbers/real.h"
#include "screen/output.h"
#include "system/channel_output.h"
#include "values/string_heap.h"

namespace qel {

namespace {

uint16_t format_position(const uint8_t* s) {
  uint16_t p;
  std::memcpy(&p, s + 4, 2);
  return p;
}
void set_format_position(uint8_t* s, uint16_t p) { std::memcpy(s + 4, &p, 2); }

std::string string_text(FarPtr owner) {
  StringBytes bytes(owner);
  return std::string(bytes.view());
}

bool starts_numeric_field(char c) { return c == '#' || c == '$' || c == '*' || c == '+' || c == '-'; }

// Length of the string field at i, 0 if none starts there.
size_t string_field_length(const std::string& f, size_t i) {
  if (f[i] == '!' || f[i] == '&') return 1;
  if (f[i] != '\\') return 0;
  size_t close = f.find('\\', i + 1);
  return close == std::string::npos ? 0 : close - i + 1;
}

// Length of the numeric field at i, 0 if none starts there.
size_t numeric_field_length(const std::string& f, size_t i) {
  if (!starts_numeric_field(f[i])) return 0;
  size_t j = i;
  bool point = false;
  while (j < f.size()) {
    char c = f[j];
    if (starts_numeric_field(c) || c == '^' || c == thousands_separator_char()) {
      j++;
    } else if (c == decimal_point_char() && !point) {
      point = true;
      j++;
    } else if (c == '_') {
      j = j + 2 < f.size() ? j + 2 : f.size();
    } else {
      break;
    }
  }
  return j - i;
}

// The first field of the wanted kind from pos on ("_" escapes the next
// character); npos if there is none.
size_t find_field(const std::string& f, size_t pos, bool numeric, size_t* length) {
  for (size_t i = pos; i < f.size(); i++) {
    if (f[i] == '_') {
      i++;
      continue;
    }
    *length = numeric ? numeric_field_length(f, i) : string_field_length(f, i);
    if (*length) return i;
  }
  return std::string::npos;
}

// The format's characters from pos to end, "_" taking the next one literally.
std::string literal_text(const std::string& f, size_t pos, size_t end) {
  std::string out;
  for (size_t i = pos; i < end; i++) {
    if (f[i] == '_') {
      if (++i >= end) break;
    }
    out += f[i];
  }
  return out;
}

struct NumericField {
  int digits = 0;           // "#", "$" and "*" positions
  int fraction = 0;         // digit positions after the point
  int before_point = 0;
  int carets = 0;
  bool point = false, star = false, dollar = false;
};

NumericField measure(const std::string& field) {
  NumericField m;
  for (size_t i = 0; i < field.size(); i++) {
    char c = field[i];
    if (c == '_') {
      i++;
    } else if (c == '#' || c == '$' || c == '*') {
      m.digits++;
      (m.point ? m.fraction : m.before_point)++;
      m.star |= c == '*';
      m.dollar |= c == '$';
    } else if (c == '^') {
      m.carets++;
    } else if (c == decimal_point_char() && !m.point) {
      m.point = true;
    }
  }
  return m;
}

// Scales the magnitude by powers of 10^S into [10^(1-S), 10^S) and
// returns the exponent text: "E", the sign and max(1, carets - 2) digits.
std::string scale_for_exponent(uint64_t* magnitude, const NumericField& m) {
  int s = m.before_point > 0 ? m.before_point : 1;
  uint64_t upper = kRealTen, lower = kRealOne;
  for (int i = 1; i < s; i++) {
    upper = real_mul(upper, kRealTen);
    lower = real_div(lower, kRealTen);
  }
  int exponent = 0;
  if (!real_is_zero(*magnitude)) {
    while (real_ge(*magnitude, upper)) {
      *magnitude = real_div(*magnitude, upper);
      exponent += s;
    }
    while (real_lt(*magnitude, lower)) {
      *magnitude = real_mul(*magnitude, upper);
      exponent -= s;
    }
  }
  int width = m.carets - 2 > 1 ? m.carets - 2 : 1;
  std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  if (digits.size() < size_t(width)) digits.insert(0, size_t(width) - digits.size(), '0');
  return std::string("E") + (exponent < 0 ? '-' : '+') + digits.substr(digits.size() - size_t(width));
}

// The text a numeric field shows for x.
std::string format_numeric_field(const std::string& field, uint64_t x) {
  NumericField m = measure(field);
  bool negative = real_is_negative(x);
  uint64_t magnitude = x & ~kRealSign;
  std::string exponent = m.carets ? scale_for_exponent(&magnitude, m) : "";
  std::string text = FormatRealFixed(magnitude, m.digits + (m.point ? 1 : 0), m.fraction) + exponent;
  char fill = m.star ? '*' : ' ';
  if (m.dollar) {
    size_t first = text.find_first_of("0123456789");
    if (first != std::string::npos && first > 0 && text[first - 1] == ' ') text[first - 1] = '$';
  }
  std::string out;
  size_t k = 0;
  char before = ' ';  // the formatted character last shown
  auto next = [&]() { return k < text.size() ? text[k++] : ' '; };
  for (size_t i = 0; i < field.size(); i++) {
    char c = field[i];
    if (c == '_') {
      if (++i < field.size()) out += field[i];
    } else if (c == '#' || c == '$' || c == '*') {
      before = next();
      out += before == ' ' ? fill : before;
    } else if (c == '^') {
      out += next();
    } else if (c == decimal_point_char() && i == field.find(decimal_point_char())) {
      out += c;
      if (k < text.size() && text[k] == '.') k++;
    } else if (c == thousands_separator_char()) {
      out += before != ' ' ? c : fill;
    } else if (c == '+') {
      out += negative ? '-' : '+';
    } else if (c == '-') {
      out += negative ? '-' : fill;
    }
  }
  return out;
}

// Outputs the text before the item's field and the field, and moves the
// format's position past it.  Without a field of the item's kind in the
// rest of the format: the rest, "?" and the fallback text.
template <typename FieldText>
void format_item(bool numeric, FieldText field_text, const std::string& fallback) {
  uint8_t* format_slot = slot();
  std::string f = string_text(slot_far(format_slot));
  size_t pos = format_position(format_slot);
  if (pos > f.size()) pos = f.size();
  size_t length = 0;
  size_t start = find_field(f, pos, numeric, &length);
  if (start == std::string::npos) {
    OutputText(literal_text(f, pos, f.size()) + "?" + fallback);
    set_format_position(slot(), uint16_t(f.size()));
    return;
  }
  OutputText(literal_text(f, pos, start) + field_text(f.substr(start, length)));
  set_format_position(slot(), uint16_t(start + length));
}

}  // namespace

void op_using_begin() { set_format_position(slot(), 0); }

void op_using_number() {
  uint64_t x = pop_bits();
  format_item(true, [x](const std::string& field) { return format_numeric_field(field, x); }, format_real(x));
}

void op_using_string() {
  FarPtr item = pop_far();
  std::string s = string_text(item);
  ReleaseTemp(item);
  format_item(
      false,
      [&s](const std::string& field) {
        if (field == "!") return s.substr(0, 1);
        if (field == "&") return s;
        return s.substr(0, field.size());
      },
      s);
}

void op_using_end() {
  FarPtr format = slot_far(slot());
  std::string f = string_text(format);
  size_t pos = format_position(slot());
  if (pos < f.size()) OutputText(literal_text(f, pos, f.size()));
  drop_slots();
  ReleaseTemp(format);
}

}  // namespace qel
