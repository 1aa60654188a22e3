/*
 * Connects the run time's hooks to the host. Attaching sets up signals, clock, ports, display and
 * speaker log in turn; during the run the hooks forward to the polling code and the display;
 * finishing closes the ports and the log and writes the screen files.
 */
#include "host/host_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/display.h"
#include "host/host_clock.h"
#include "host/host_events.h"
#include "host/host_ports.h"
#include "host/host_signals.h"
#include "host/screen_files.h"
#include "host/speaker_log.h"
#include "pc/bios_data.h"
#include "pc/multiplex.h"
#include "pc/speaker.h"

namespace qel {

namespace {

void attach() {
  install_host_signals();
  set_tick_source(clock_tick_source());
  std::string port_error;
  // This comes before display_init, so a setting that cannot be used ends the run with code 255
  // before the display starts.
  if (!host_ports_init(&port_error)) {
    std::fprintf(stderr, "qelrun: %s\n", port_error.c_str());
    std::exit(255);
  }
  set_idle_handler(host_time_slice);
  display_init();
  speaker_log_start();
}

void finish() {
  host_ports_close();
  speaker_off();  // a PC would go on beeping; the host need not
  speaker_log_close();
  display().finish();
  write_screen_files();
}

}  // namespace

HostHooks make_host_hooks() {
  HostHooks h;
  h.attach = attach;
  h.poll = host_poll;
  h.flush = [] { display().flush(); };
  h.screen_output = [](const uint8_t* chars, size_t count) { display().screen_output(chars, count); };
  h.wait_tick = wait_next_tick;
  h.finish = finish;
  return h;
}

}  // namespace qel
