// The stand-in PC's monitor, keyboard and mouse: a back-end that shows the
// emulated screen and takes the host's input.  The machine never depends
// on which one runs; it reports what the program sent to the screen, and
// the back-end reads video memory as it likes.
//
// QEL_DISPLAY chooses: `window` (SDL2), `terminal` (text modes drawn in
// the terminal), `none` (headless: screen text echoed to standard output,
// keys from standard input), or `auto` (the default: the window when a
// graphical display is there, else the terminal when standard output is
// one, else none).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

class Display {
 public:
  virtual ~Display() = default;
  // Characters the program sent to a screen channel, before the writer acts on them.
  virtual void screen_output(const uint8_t* chars, size_t count) = 0;
  // Everything shown so far reaches the user (before a wait for input).
  virtual void flush() = 0;
  // The run ends: show the last of it and give the host back what was taken.
  virtual void finish() { flush(); }
  // Shows the screen as video memory holds it now, when a new frame is due.
  virtual void refresh() {}
  // Takes the host's keys, mouse moves and window events (into
  // host/host_input.h), waiting at most wait_ms for the first; 0 takes
  // only what is there.
  virtual void pump(int wait_ms) = 0;
  // No key will come from this back-end any more (end of standard input).
  virtual bool input_ended() { return false; }
};

// Chooses the back-end from QEL_DISPLAY and loads the input script.
void display_init();
Display& display();
// Which back-end runs: "window", "terminal" or "none".
const char* display_name();

// Back-ends; null when one cannot start here.
Display* make_headless_display(bool read_stdin);
Display* make_terminal_display();
Display* make_window_display();

}  // namespace qel
