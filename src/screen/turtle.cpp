// Turtle graphics: a string of two-letter commands with numbers moves a
// pen over the screen.  The turtle's position, heading, scale factors and
// pen are reals kept for the whole process (a mode change, CLEAR or a new
// program file keeps them); every command acts at once, so an error in the
// middle of a string leaves what the commands before it did.
//
// Heading 0 points up the screen, 90 to the right.  Characters that start
// no command are skipped, missing numbers are 0, and numbers missing at
// the end of the string are the opcode's extra numbers a and b.
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "numbers/functions.h"
#include "numbers/number_text.h"
#include "numbers/real.h"
#include "screen/draw_scope.h"
#include "screen/screen_state.h"
#include "values/string_heap.h"

namespace qel {

namespace {

struct Turtle {
  uint64_t x = 0, y = 0, heading = 0;
  uint64_t scale_x = 0, scale_y = 0;  // 0: no scaling
  bool pen_down = true;
  int16_t point_x = 0, point_y = 0;   // the position last moved or drawn to, truncated
} turtle;

uint64_t factor(uint64_t scale) { return real_is_zero(scale) ? kRealOne : scale; }

// The new position becomes the turtle's point (error 2 beyond 32 bits,
// the point and the screen then left as they were); a line from there to
// the old point, both ends drawn, when `draw`.
void moved(bool draw) {
  int16_t x = int16_t(real_to_int(turtle.x)), y = int16_t(real_to_int(turtle.y));
  if (draw) {
    DrawScope scope;  // a thin line, whatever the line width; both ends drawn
    screen.driver.DrawLine(x + screen.originX, y + screen.originY, turtle.point_x + screen.originX,
                           turtle.point_y + screen.originY);
  }
  turtle.point_x = x, turtle.point_y = y;
}

void forward(uint64_t n) {
  turtle.x = real_add(turtle.x, real_mul(real_mul(n, math_sin_deg(turtle.heading)), factor(turtle.scale_x)));
  turtle.y = real_sub(turtle.y, real_mul(real_mul(n, math_cos_deg(turtle.heading)), factor(turtle.scale_y)));
  moved(turtle.pen_down);
}

// Reads the numbers of one command from the string, then the extra numbers.
class Numbers {
 public:
  Numbers(std::string_view s, size_t& pos, uint64_t a, uint64_t b) : s_(s), pos_(pos), extra_{a, b} {}
  uint64_t next() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == ',' || s_[pos_] == ';')) pos_++;
    if (pos_ >= s_.size()) return extras_taken_ < 2 ? extra_[extras_taken_++] : 0;
    ParsedNumber n = parse_number(s_.substr(pos_));
    pos_ += n.length;
    return n.real;
  }

 private:
  std::string_view s_;
  size_t& pos_;
  uint64_t extra_[2];
  int extras_taken_ = 0;
};

constexpr uint16_t pair(char a, char b) { return uint16_t(uint8_t(a) << 8 | uint8_t(b)); }

// Carries out the command named by the pair; false when there is none.
bool command(uint16_t name, Numbers& numbers) {
  switch (name) {
    case pair('F', 'D'): forward(numbers.next()); return true;
    case pair('B', 'K'): forward(real_neg(numbers.next())); return true;
    case pair('R', 'T'): turtle.heading = real_add(turtle.heading, numbers.next()); return true;
    case pair('L', 'T'): turtle.heading = real_sub(turtle.heading, numbers.next()); return true;
    case pair('T', 'T'): turtle.heading = numbers.next(); return true;
    case pair('D', 'A'): case pair('M', 'A'): {
      uint64_t x = numbers.next(), y = numbers.next();
      turtle.x = x, turtle.y = y;
      moved(name == pair('D', 'A'));
      return true;
    }
    case pair('D', 'R'): case pair('M', 'R'): {
      uint64_t dx = numbers.next(), dy = numbers.next();
      turtle.x = real_add(turtle.x, dx);
      turtle.y = real_add(turtle.y, dy);
      moved(name == pair('D', 'R'));
      return true;
    }
    case pair('C', 'O'):
      screen.colors = uint16_t((screen.colors & 0xFF00) | (real_to_int(numbers.next()) & 0xFF));
      return true;
    case pair('S', 'X'): turtle.scale_x = numbers.next(); return true;
    case pair('S', 'Y'): turtle.scale_y = numbers.next(); return true;
    case pair('P', 'U'): turtle.pen_down = false; return true;
    case pair('P', 'D'): turtle.pen_down = true; return true;
    default: return false;
  }
}

void run_turtle(std::string_view s, uint64_t a, uint64_t b) {
  size_t pos = 0;
  Numbers numbers(s, pos, a, b);
  while (s.size() - pos >= 2) {
    uint8_t c = uint8_t(s[pos]);
    if (c <= 0x40 || c >= 0x80) {
      pos++;
      continue;
    }
    uint16_t name = pair(char(c & ~0x20), char(s[pos + 1] & ~0x20));
    pos += 2;
    // An unknown pair gives back its second character, which may begin
    // the next command.
    if (!command(name, numbers)) pos--;
  }
}

void turtle_op(uint64_t a, uint64_t b) {
  FarPtr s = pop_far();
  std::string text(StringBytes(s).view());
  ReleaseTemp(s);
  HidePointer();
  charge_budget(text.size());  // up to a command (and its line) every two characters
  run_turtle(text, a, b);
}

}  // namespace

void op_TurtleDraw() { turtle_op(0, 0); }

void op_TurtleDraw1() {
  uint64_t a = pop_bits();
  turtle_op(a, 0);
}

void op_TurtleDraw2() {
  uint64_t b = pop_bits(), a = pop_bits();
  turtle_op(a, b);
}

// 0 x, 1 y, 2 heading, 3 and 4 the scale factors, 5 the pen (-1 down, 0
// up); any other field reads 0.
void op_TurtleGet() {
  uint64_t v = 0;
  switch (pop_int()) {
    case 0: v = turtle.x; break;
    case 1: v = turtle.y; break;
    case 2: v = turtle.heading; break;
    case 3: v = turtle.scale_x; break;
    case 4: v = turtle.scale_y; break;
    case 5: v = turtle.pen_down ? kRealMinusOne : 0; break;
    default: break;
  }
  push_bits(v);
}

void op_TurtleSet() {
  uint64_t h = pop_bits(), y = pop_bits(), x = pop_bits();
  turtle.x = x, turtle.y = y, turtle.heading = h;
  moved(false);
}

}  // namespace qel
