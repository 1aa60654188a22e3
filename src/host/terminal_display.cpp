// QEL_DISPLAY=terminal: text modes drawn in the terminal from video memory,
// in colour, with code page 437 turned into UTF-8 (box characters
// included).  Each refresh writes only the cells that changed since the
// last one.  Keys are read raw from the terminal, their escape sequences
// mapped to BIOS key codes; the terminal's mouse reports (xterm's SGR
// mode) move the PC's mouse over the cells.  The terminal's settings, colours and cursor
// are given back on every way the run can end: its normal end, an exit,
// and the signals that end a process.  A graphics mode shows a one-line
// notice and the program goes on.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "host/display.h"
#include "host/stdin_keys.h"
#include "pc/memory.h"
#include "pc/mouse_hardware.h"
#include "pc/video_card.h"
#include "pc/video_output.h"

namespace qel {

namespace {

// What is given back to the terminal: plain colours, the cursor shown in
// its own shape, the cursor below the screen, no mouse reports.
constexpr char kRestoreSequence[] = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?1003l\x1b[?1006l";
// Mouse reports of every move and button, in SGR form (cells beyond 223 fit).
constexpr char kMouseReports[] = "\x1b[?1003h\x1b[?1006h";

struct TerminalState {
  bool saved = false;
  termios original{};
  volatile sig_atomic_t active = 0;
};
TerminalState terminal;

void write_all(const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(1, data, n);
    if (w <= 0) return;
    data += w;
    n -= size_t(w);
  }
}

// Async-signal-safe: only write() and tcsetattr().
void restore_terminal() {
  if (!terminal.active) return;
  terminal.active = 0;
  write_all(kRestoreSequence, sizeof kRestoreSequence - 1);
  if (terminal.saved) tcsetattr(0, TCSAFLUSH, &terminal.original);
}

// Termination, hangup, quit and a closed pipe then go on to the handler
// before this one (host/host_signals.h), which ends the run through its
// normal exit; the signals of a crash end the process.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGPIPE};
struct sigaction previous_actions[sizeof kFatalSignals / sizeof kFatalSignals[0]];

// Gives the terminal back, then lets the signal do what it did before.
void on_fatal_signal(int sig) {
  restore_terminal();
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; i++)
    if (kFatalSignals[i] == sig) sigaction(sig, &previous_actions[i], nullptr);
  raise(sig);
}

volatile sig_atomic_t resized = 1;
void on_resize(int) { resized = 1; }

void take_terminal(bool raw_input) {
  if (raw_input && tcgetattr(0, &terminal.original) == 0) {
    terminal.saved = true;
    termios raw = terminal.original;
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSAFLUSH, &raw);
    write_all(kMouseReports, sizeof kMouseReports - 1);
    mouse_hardware().present = true;
  }
  terminal.active = 1;
  std::atexit(restore_terminal);
  struct sigaction sa = {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; i++)
    sigaction(kFatalSignals[i], &sa, &previous_actions[i]);
  sa.sa_handler = on_resize;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
}

long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// One text cell as the terminal shows it.
struct Cell {
  uint8_t ch = 0, attr = 0;
  bool operator==(const Cell&) const = default;
};

// The PC's colour numbers (blue is 1, red 4) in the terminal's order (red 1, blue 4).
constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(bool utf8, bool stdin_is_terminal)
      : utf8_(utf8), keys_(utf8, stdin_is_terminal) {
    const char* ct = std::getenv("COLORTERM");
    truecolor_ = ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0);
    take_terminal(stdin_is_terminal);
  }

  void screen_output(const uint8_t*, size_t) override {}
  void flush() override { draw(); }
  void refresh() override {
    if (now_ms() - last_draw_ms_ >= 16) draw();
  }
  void pump(int wait_ms) override { keys_.pump(wait_ms); }
  bool input_ended() override { return keys_.ended(); }

  void finish() override {
    draw();
    if (!terminal.active) return;
    std::string out = "\x1b[0m";
    out += "\x1b[" + std::to_string(shown_rows_ > 0 ? shown_rows_ : 1) + ";1H\r\n";
    write_all(out.data(), out.size());
    restore_terminal();
  }

 private:
  void draw() {
    last_draw_ms_ = now_ms();
    if (!terminal.active) return;
    std::string out;
    if (resized) {
      resized = 0;
      winsize ws{};
      term_rows_ = 24, term_cols_ = 80;
      if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row && ws.ws_col) term_rows_ = ws.ws_row, term_cols_ = ws.ws_col;
      shown_.clear();  // everything is drawn again
      out += "\x1b[0m\x1b[2J";
      sgr_ = -1;
    }
    const ScanFormat& f = video_card().format;
    if (f.kind != ScanKind::Text) draw_notice(f, out);
    else draw_text(f, out);
    if (!out.empty()) write_all(out.data(), out.size());
  }

  void draw_notice(const ScanFormat& f, std::string& out) {
    if (showing_notice_ && !shown_.empty()) return;
    showing_notice_ = true;
    shown_.assign(1, Cell{});
    out += "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
    out += "qelrun: a graphics mode (" + std::to_string(f.width) + " x " + std::to_string(f.height) +
           ") is not shown in the terminal; QEL_DISPLAY=window shows it";
    sgr_ = -1;
    shown_rows_ = 1;
  }

  void draw_text(const ScanFormat& f, std::string& out) {
    const VideoRegisters& regs = video_card().regs;
    int cols = f.columns, rows = f.rows;
    if (showing_notice_ || cols != cols_ || rows != rows_ || shown_.size() != size_t(cols * rows)) {
      showing_notice_ = false;
      cols_ = cols, rows_ = rows;
      shown_.assign(size_t(cols * rows), Cell{0xFF, 0xFF});  // no cell matches: all are drawn
      out += "\x1b[0m\x1b[2J";
      sgr_ = -1;
    }
    blink_ = is_ega_or_vga(video_card().adapter) ? (regs.ac[kAcMode] & 0x08) != 0 : (regs.mode_control & 0x20) != 0;
    mono_ = video_card().adapter == VideoAdapter::Mda || video_card().adapter == VideoAdapter::Hercules;
    uint16_t start = uint16_t((regs.crtc[kCrtcStartHigh] << 8 | regs.crtc[kCrtcStartLow]) * 2);
    int show_rows = std::min(rows, term_rows_), show_cols = std::min(cols, term_cols_);
    shown_rows_ = show_rows;
    bool changed = false;
    for (int r = 0; r < show_rows; r++) {
      int at = -1;  // the column the terminal's cursor stands at on this row, if known
      for (int c = 0; c < show_cols; c++) {
        uint16_t word = peek16(f.segment, uint16_t(start + 2 * (r * cols + c)));
        Cell cell{uint8_t(word), uint8_t(word >> 8)};
        Cell& old = shown_[size_t(r * cols + c)];
        if (cell == old) continue;
        old = cell;
        if (at != c) out += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
        set_attribute(cell.attr, out);
        put_char(cell.ch, out);
        at = c + 1;
        changed = true;
      }
    }
    draw_cursor(regs, f, show_rows, show_cols, changed, out);
  }

  void draw_cursor(const VideoRegisters& regs, const ScanFormat& f, int show_rows, int show_cols, bool moved,
                   std::string& out) {
    int cell = (regs.crtc[kCrtcCursorHigh] << 8 | regs.crtc[kCrtcCursorLow]) -
               (regs.crtc[kCrtcStartHigh] << 8 | regs.crtc[kCrtcStartLow]);
    int first = regs.crtc[kCrtcCursorStart] & 0x1F, last = regs.crtc[kCrtcCursorEnd] & 0x1F;
    bool visible = !(regs.crtc[kCrtcCursorStart] & 0x20) && first <= last && cell >= 0 && cell < f.columns * f.rows &&
                   cell / f.columns < show_rows && cell % f.columns < show_cols;
    int shape = first < f.cell_height / 2 ? 1 : 3;  // a block, or an underline
    if (!moved && cell == cursor_cell_ && visible == cursor_visible_ && shape == cursor_shape_) return;
    cursor_cell_ = cell, cursor_visible_ = visible, cursor_shape_ = shape;
    if (!visible) {
      out += "\x1b[?25l";
      return;
    }
    out += "\x1b[" + std::to_string(cell / f.columns + 1) + ";" + std::to_string(cell % f.columns + 1) + "H";
    out += "\x1b[" + std::to_string(shape) + " q\x1b[?25h";
  }

  void set_attribute(uint8_t attr, std::string& out) {
    if (attr == sgr_) return;
    sgr_ = attr;
    out += "\x1b[0";
    if (mono_) {
      bool reverse = (attr & 0x77) == 0x70;
      if (reverse) out += ";7";
      else if ((attr & 0x07) == 0) out += ";8";  // nothing shows
      if ((attr & 0x07) == 0x01) out += ";4";
      if (attr & 0x08) out += ";1";
      if (blink_ && (attr & 0x80)) out += ";5";
      out += "m";
      return;
    }
    uint8_t fg = attr & 0x0F, bg = blink_ ? (attr >> 4 & 7) : attr >> 4;
    if (blink_ && (attr & 0x80)) out += ";5";
    out += color(fg, true) + color(bg, false) + "m";
  }

  std::string color(uint8_t index, bool foreground) {
    if (truecolor_) {
      uint32_t rgb = text_color_rgb(index);
      return std::string(foreground ? ";38;2;" : ";48;2;") + std::to_string(rgb >> 16) + ";" +
             std::to_string(rgb >> 8 & 0xFF) + ";" + std::to_string(rgb & 0xFF);
    }
    int base = foreground ? (index & 8 ? 90 : 30) : (index & 8 ? 100 : 40);
    return ";" + std::to_string(base + kAnsiOrder[index & 7]);
  }

  void put_char(uint8_t c, std::string& out) {
    if (!utf8_) {
      out += char(c < 32 || c == 0x7F ? ' ' : c);
      return;
    }
    append_utf8(out, cp437_to_unicode(c));
  }

  bool utf8_;
  bool truecolor_ = false;
  StdinKeys keys_;
  long long last_draw_ms_ = 0;
  int term_rows_ = 24, term_cols_ = 80;
  int cols_ = 0, rows_ = 0, shown_rows_ = 0;
  std::vector<Cell> shown_;
  bool showing_notice_ = false;
  int sgr_ = -1;
  bool blink_ = false, mono_ = false;
  int cursor_cell_ = -1, cursor_shape_ = 0;
  bool cursor_visible_ = false;
};

}  // namespace

Display* make_terminal_display() {
  const char* cs = std::getenv("QEL_CHARSET");
  bool utf8 = !(cs && std::strcmp(cs, "cp437") == 0);
  return new TerminalDisplay(utf8, isatty(0));
}

}  // namespace qel
