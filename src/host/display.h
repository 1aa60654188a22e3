// The stand-in PC's monitor: a back-end that shows the emulated screen.
// The machine never depends on which one runs; it reports what the program
// sent to the screen and the back-end reads video memory as it likes.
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
  // The run ends: show the last of it.
  virtual void finish() { flush(); }
};

// Chooses the back-end from QEL_DISPLAY.
void display_init();
Display& display();

}  // namespace qel
