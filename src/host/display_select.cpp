// Chooses the back-end (QEL_DISPLAY) and starts the host's input and polling.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/display.h"
#include "host/host_events.h"
#include "host/host_input.h"
#include "pc/dos_console.h"

namespace qel {

namespace {

std::unique_ptr<Display> current;
const char* current_name = "none";

bool graphical_display_present() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

void use(Display* d, const char* name) {
  current.reset(d);
  current_name = name;
}

bool try_window() {
  if (Display* d = make_window_display()) return use(d, "window"), true;
  return false;
}

}  // namespace

void display_init() {
  std::string error;
  if (!host_input_init(&error)) {
    std::fprintf(stderr, "qelrun: %s\n", error.c_str());
    std::exit(255);
  }
  // With a script the headless back-end takes its keys from the script alone.
  bool read_stdin = !input_script_active();
  const char* setting = std::getenv("QEL_DISPLAY");
  std::string want = setting && *setting ? setting : "auto";  // one of the four: checked before the run
  if (want == "window" && !try_window()) {
    std::fprintf(stderr, "qelrun: no window can be opened here; using auto\n");
    want = "auto";
  }
  if (want == "auto") {
    if (!(graphical_display_present() && try_window()))
      want = isatty(1) ? "terminal" : "none";
  }
  if (want == "terminal") {
    if (Display* d = make_terminal_display()) use(d, "terminal");
    else want = "none";
  }
  if (want == "none") use(make_headless_display(read_stdin), "none");
  // What DOS writes to the console is screen output too.
  set_console_listener([](const uint8_t* chars, size_t count) { display().screen_output(chars, count); });
  host_events_start();
}

Display& display() {
  if (!current) use(make_headless_display(true), "none");
  return *current;
}

const char* display_name() { return current_name; }

}  // namespace qel
