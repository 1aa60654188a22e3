#include "host/host_hooks.h"

#include "host/display.h"
#include "host/host_clock.h"
#include "host/host_events.h"
#include "host/host_signals.h"
#include "host/screen_files.h"
#include "pc/bios_data.h"

namespace qel {

namespace {

void attach() {
  install_host_signals();
  set_tick_source(clock_tick_source());
  display_init();
}

void finish() {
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
  h.finish = finish;
  return h;
}

}  // namespace qel
