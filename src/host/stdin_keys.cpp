#include "host/stdin_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "host/host_input.h"
#include "pc/mouse_hardware.h"
#include "pc/video_card.h"

namespace qel {

namespace {

// How long an Esc waits for the rest of a sequence before it counts alone.
constexpr int kEscapeWaitMs = 25;

long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// The terminal's mouse reports as the host mouse, on the cells of the
// text mode it shows (the middle of the cell).  Graphics modes are not
// shown in the terminal, so their reports are dropped.
void apply_mouse_reports(const std::vector<MouseReport>& reports) {
  const ScanFormat& f = video_card().format;
  if (f.kind != ScanKind::Text || !f.columns || !f.rows) return;
  int cw = f.width / f.columns, ch = f.height / f.rows;
  for (const MouseReport& m : reports) {
    mouse_move_to((m.column - 1) * cw + cw / 2, (m.row - 1) * ch + ch / 2, f.width, f.height);
    if (!m.motion && m.button >= 0) mouse_button(m.button, m.down);
  }
}

}  // namespace

void StdinKeys::pump(int wait_ms) {
  if (ended_) return;
  if (decoder_.holding()) {
    long long held = now_ms() - holding_since_ms_;
    if (held >= kEscapeWaitMs) {
      std::vector<uint16_t> keys;
      decoder_.flush(keys);
      for (uint16_t k : keys) host_key(k);
      holding_since_ms_ = -1;
      return;
    }
    if (wait_ms > kEscapeWaitMs - held) wait_ms = int(kEscapeWaitMs - held);
  }
  pollfd p{0, POLLIN, 0};
  int ready = ::poll(&p, 1, wait_ms);
  if (ready <= 0) return;  // nothing yet (or a signal came)
  uint8_t buffer[256];
  ssize_t n = ::read(0, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  std::vector<uint16_t> keys;
  if (n <= 0) {
    ended_ = true;
    decoder_.flush(keys);
  } else {
    decoder_.feed(buffer, size_t(n), keys);
  }
  for (uint16_t k : keys) {
    if (terminal_ && k == 0x2E03) host_break();  // Ctrl-C on the terminal
    else host_key(k);
  }
  std::vector<MouseReport> reports = decoder_.take_mouse_reports();
  if (terminal_) apply_mouse_reports(reports);
  holding_since_ms_ = decoder_.holding() ? (holding_since_ms_ < 0 ? now_ms() : holding_since_ms_) : -1;
}

}  // namespace qel
