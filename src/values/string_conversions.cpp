// Strings made from the bytes or the digits of numbers, and numbers read
// back from string bytes.
#include <algorithm>
#include <cstring>
#include <string>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "numbers/real.h"
#include "values/string_heap.h"

namespace qel {

namespace {

// top := a string of the first n bytes of the slot (little-endian).
void slot_bytes_to_string(size_t n) {
  uint8_t bytes[8];
  std::memcpy(bytes, slot(), 8);
  set_slot_far(slot(), new_temp_string(std::string_view(reinterpret_cast<const char*>(bytes), n)));
}

// top (string) := its first n bytes as the low bytes of a zeroed slot, or
// a zero slot when it is shorter.
void string_to_slot_bytes(size_t n) {
  FarPtr s = slot_far(slot());
  uint8_t bytes[8] = {};
  StringBytes text(s);
  if (text.size() >= n) std::memcpy(bytes, text.data(), n);
  ReleaseTemp(s);
  std::memcpy(slot(), bytes, 8);
}

// Digits of v in the radix, no leading zeros ("0" for 0).
std::string digits(uint32_t v, uint32_t radix) {
  std::string out;
  do {
    out += "0123456789ABCDEF"[v % radix];
    v /= radix;
  } while (v);
  std::reverse(out.begin(), out.end());
  return out;
}

// The digits right-aligned in `width` positions (at most 39), filled
// with zeros on the left, or only their last `width` digits.
std::string fit_width(std::string text, int32_t width) {
  size_t w = size_t(std::clamp(width, 0, 39));
  if (text.size() >= w) return text.substr(text.size() - w);
  return std::string(w - text.size(), '0') + text;
}

uint32_t magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

void top_to_text(const std::string& text) { set_slot_far(slot(), new_temp_string(text)); }

// A (integer), B (width): the digits fitted to the width.
void width_form(uint32_t radix) {
  int32_t width = slot_int(slot());
  drop_slots();
  top_to_text(fit_width(digits(uint32_t(slot_int(slot())), radix), width));
}

}  // namespace

void op_mki() { slot_bytes_to_string(2); }
void op_mkl() { slot_bytes_to_string(4); }
void op_mkd() { slot_bytes_to_string(8); }

// Error 5 when the real is too large for a single.
void op_mks() {
  uint32_t single = RealToSingle(slot_bits(slot()));
  set_slot_far(slot(), new_temp_string(std::string_view(reinterpret_cast<const char*>(&single), 4)));
}

void op_cvi() {
  string_to_slot_bytes(2);
  set_slot_int(slot(), uint16_t(slot_int(slot())));
}
void op_cvl() { string_to_slot_bytes(4); }
void op_cvd() { string_to_slot_bytes(8); }
void op_cvs() {
  string_to_slot_bytes(4);
  set_slot_bits(slot(), SingleToReal(uint32_t(slot_int(slot()))));
}

// The first four characters as a little-endian integer; missing ones are 0.
void op_str_code() {
  FarPtr s = slot_far(slot());
  uint8_t bytes[4] = {};
  StringBytes text(s);
  std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), 4));
  ReleaseTemp(s);
  int32_t v;
  std::memcpy(&v, bytes, 4);
  set_slot_int(slot(), v);
}

void op_hex() { top_to_text(digits(uint32_t(slot_int(slot())), 16)); }
void op_oct() { top_to_text(digits(uint32_t(slot_int(slot())), 8)); }
void op_bin() { top_to_text(digits(uint32_t(slot_int(slot())), 2)); }
void op_dec() {
  int32_t v = slot_int(slot());
  top_to_text((v < 0 ? "-" : "") + digits(magnitude(v), 10));
}

void op_hex_width() { width_form(16); }
void op_oct_width() { width_form(8); }
void op_bin_width() { width_form(2); }
// A negative value shows "-" in the first of the positions.
void op_dec_width() {
  int32_t width = slot_int(slot());
  drop_slots();
  int32_t v = slot_int(slot());
  std::string text = fit_width(digits(magnitude(v), 10), width);
  if (v < 0 && !text.empty()) text[0] = '-';
  top_to_text(text);
}

}  // namespace qel
