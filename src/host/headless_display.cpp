// QEL_DISPLAY=none: the screen is not shown; the characters the program
// sends to it are echoed to standard output as a stream, a CR LF pair
// becoming one line end, the characters above 127 in UTF-8 (or as they
// are with QEL_CHARSET=cp437).  Wrapping and scrolling add nothing to the
// stream.  Keys come from standard input.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "pc/cp437.h"
#include "host/display.h"
#include "host/stdin_keys.h"

namespace qel {

namespace {

bool charset_is_cp437() {
  const char* c = std::getenv("QEL_CHARSET");
  return c && std::strcmp(c, "cp437") == 0;
}

class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(bool read_stdin)
      : raw_(charset_is_cp437()), read_stdin_(read_stdin), keys_(!raw_, false) {}

  void screen_output(const uint8_t* chars, size_t count) override {
    for (size_t i = 0; i < count; i++) {
      uint8_t c = chars[i];
      if (pending_cr_) {
        pending_cr_ = false;
        if (c == '\n') {
          putc_unlocked('\n', stdout);  // (one thread: no stream lock)
          continue;
        }
        putc_unlocked('\r', stdout);
      }
      if (c == '\r') pending_cr_ = true;
      else put(c);
    }
  }
  void flush() override { std::fflush(stdout); }
  void finish() override {
    if (pending_cr_) std::fputc('\r', stdout);
    pending_cr_ = false;
    flush();
  }
  // With no input to wait for, a wait is only time passing: sleep it.
  void pump(int wait_ms) override {
    if (read_stdin_ && !keys_.ended()) keys_.pump(wait_ms);
    else if (wait_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
  }
  bool input_ended() override { return !read_stdin_ || keys_.ended(); }

 private:
  void put(uint8_t c) {
    if (c < 0x80 || raw_) {
      putc_unlocked(c, stdout);
      return;
    }
    std::string utf8;
    append_utf8(utf8, cp437_to_unicode(c));
    std::fputs(utf8.c_str(), stdout);
  }

  bool raw_;
  bool read_stdin_;
  StdinKeys keys_;
  bool pending_cr_ = false;
};

}  // namespace

Display* make_headless_display(bool read_stdin) { return new HeadlessDisplay(read_stdin); }

}  // namespace qel
