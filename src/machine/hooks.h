// The calls that go up the layers (docs/ARCHITECTURE.md, "Layers").  A
// layer never includes one above it; where it must reach one, it calls a
// hook here, which the higher layer fills in.  A hook left null does
// nothing, so the lower layers and their tests run alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

// What the run time asks of the host's back-end.  The host makes them
// (host/host_hooks.h), main hands them to start_up, start_up installs them.
struct HostHooks {
  // At start-up, once the screen is set up: chooses the back-end, takes
  // the host's signals, gives the PC its keys and clock, starts polling.
  void (*attach)() = nullptr;
  // EV_HOST at a statement marker: the host's turn.
  void (*poll)() = nullptr;
  // What the program sent to the screen reaches the user: before a wait
  // for input, or a message on the host's own output.
  void (*flush)() = nullptr;
  // Characters for a screen channel, before the screen writer acts on them.
  void (*screen_output)(const uint8_t* chars, size_t count) = nullptr;
  // The program waits for the BIOS tick count to change: the host sleeps
  // until it does (the virtual clock moves on at once), showing the screen
  // meanwhile, and returns early when a break is pending and stop_on_break.
  void (*wait_tick)(bool stop_on_break) = nullptr;
  // The run ends: the last of the screen shown, the host given back what
  // was taken from it.
  void (*finish)() = nullptr;
};
extern HostHooks host_hooks;

inline void flush_host_output() {
  if (host_hooks.flush) host_hooks.flush();
}

// What the machine asks of the layers above it; start_up fills these in.
struct RunTimeHooks {
  // The break question; true to stop.  Without it a break stops.
  bool (*ask_stop)() = nullptr;
  // Text for the screen channel, as PRINT writes it (the statement hook's
  // trace lines).
  void (*print_to_screen)(const uint8_t* chars, size_t count) = nullptr;
  // The windows (dialogs/) at the common set-up of a mode (every graphics
  // mode, and the Hercules card's text mode): no window open, and for a
  // graphics mode the menu bar gone and the desktop set up as current and
  // drawing window.
  void (*set_up_windows)(bool graphics) = nullptr;
  // CLS in a graphics mode: the current window cleared.  Without it the
  // text area is cleared in the background colour.
  void (*clear_current_window)() = nullptr;
  // The drawing window's work area (GetScreenWidth and GetScreenHeight in
  // a graphics mode).  Without it: the text area.
  void (*drawing_window_size)(int* width, int* height) = nullptr;
};
extern RunTimeHooks run_time_hooks;

}  // namespace qel
