// QEL_DISPLAY=none: the screen is not shown; the characters the program
// sends to it are echoed to standard output as a stream, a CR LF pair
// becoming one line end.  Wrapping and scrolling add nothing to the stream.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/display.h"
#include "host/stdin_keys.h"

namespace qel {

namespace {

class HeadlessDisplay final : public Display {
 public:
  void screen_output(const uint8_t* chars, size_t count) override {
    for (size_t i = 0; i < count; i++) {
      uint8_t c = chars[i];
      if (pending_cr_) {
        pending_cr_ = false;
        if (c == '\n') {
          std::fputc('\n', stdout);
          continue;
        }
        std::fputc('\r', stdout);
      }
      if (c == '\r') pending_cr_ = true;
      else std::fputc(c, stdout);
    }
  }
  void flush() override { std::fflush(stdout); }
  void finish() override {
    if (pending_cr_) std::fputc('\r', stdout);
    pending_cr_ = false;
    flush();
  }

 private:
  bool pending_cr_ = false;
};

std::unique_ptr<Display> current;
StdinKeys stdin_keys;

}  // namespace

void display_init() {
  // Only the headless back-end exists so far; every setting falls back to it.
  current = std::make_unique<HeadlessDisplay>();
  set_key_source(&stdin_keys);
}

Display& display() {
  if (!current) display_init();
  return *current;
}

}  // namespace qel
