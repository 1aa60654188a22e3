// The date and time as text, and setting them from text, through the DOS
// clock (21h 2Ah-2Dh).  The clock is the process's own: setting it never
// changes the host's.
#include <cstdio>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "pc/interrupts.h"
#include "values/string_heap.h"

namespace qel {

namespace {

Regs dos_clock(uint8_t function, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = uint16_t(function << 8);
  r.cx = cx;
  r.dx = dx;
  call_interrupt(0x21, r);
  return r;
}

// Reads the fields of a date or time: each one or two decimal digits.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}
  bool at_end() const { return pos_ >= text_.size(); }
  bool digit_next(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() && text_[pos_ + ahead] >= '0' && text_[pos_ + ahead] <= '9';
  }
  // A field of one or two digits; -1 if it does not start with a digit.
  int field() {
    if (!digit_next()) return -1;
    int v = text_[pos_++] - '0';
    if (digit_next()) v = v * 10 + (text_[pos_++] - '0');
    return v;
  }
  void skip(char separator) {
    if (!at_end() && text_[pos_] == separator) pos_++;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// An optional field: `absent` when the text ends before it.
int optional_field(FieldReader& in, int absent) { return in.at_end() ? absent : in.field(); }

// The year of a date: four digits, two (80..99 in the 1900s, 00..79 in the
// 2000s), or the current year when the text has none.
int year_field(FieldReader& in, int current) {
  if (!in.digit_next()) return current;
  bool four_digits = in.digit_next(1) && in.digit_next(2) && in.digit_next(3);
  int high = in.field();
  if (four_digits) return high * 100 + in.field();
  return high >= 80 ? 1900 + high : 2000 + high;
}

}  // namespace

// 808: → "DD.MM.YYYY".
void op_date_str() {
  Regs r = dos_clock(0x2A);
  char text[16];
  std::snprintf(text, sizeof text, "%02u.%02u.%04u", r.dx & 0xFFu, unsigned(r.dx >> 8), unsigned(r.cx));
  push_far(new_temp_string(text));
}

// 809: → "HH:MM:SS".
void op_time_str() {
  Regs r = dos_clock(0x2C);
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(r.cx >> 8), r.cx & 0xFFu, unsigned(r.dx >> 8));
  push_far(new_temp_string(text));
}

// 810: "D.M.Y" → ; set only when day and month are valid, and DOS refuses
// dates that do not exist.
void op_set_date() {
  std::string text = pop_string_copy();
  FieldReader in(text);
  int day = in.field();
  in.skip('.');
  int month = in.field();
  in.skip('.');
  if (day < 1 || day > 31 || month < 1 || month > 12) return;
  int year = year_field(in, dos_clock(0x2A).cx);
  dos_clock(0x2B, uint16_t(year), uint16_t(month << 8 | day));
}

// 811: "H:M:S,hh" → ; seconds and hundredths may be left out; nothing
// changes unless every field is valid.
void op_set_time() {
  std::string text = pop_string_copy();
  FieldReader in(text);
  int hour = in.field();
  in.skip(':');
  int minute = in.field();
  in.skip(':');
  int second = optional_field(in, 0);
  in.skip(',');
  int hundredths = optional_field(in, 0);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || hundredths < 0 ||
      hundredths > 99)
    return;
  dos_clock(0x2D, uint16_t(hour << 8 | minute), uint16_t(second << 8 | hundredths));
}

}  // namespace qel
