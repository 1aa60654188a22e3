/*
 * Logs speaker changes through a listener: starting opens the file before the listener is set, and
 * closing removes the listener before the file is closed, so that log_change has an open file to
 * write to.
 */
#include "host/speaker_log.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "host/host_clock.h"
#include "pc/speaker.h"

namespace qel {

namespace {

std::FILE* log_file;

void log_change(uint32_t hz, uint32_t reload) {
  if (hz) std::fprintf(log_file, "%" PRIu64 " on %u %u\n", clock_run_ticks(), hz, reload);
  else std::fprintf(log_file, "%" PRIu64 " off\n", clock_run_ticks());
}

}  // namespace

void speaker_log_start() {
  const char* path = std::getenv("QEL_SPEAKER_LOG");
  if (!path || !*path) return;
  log_file = std::fopen(path, "w");
  // After a failed open log_file is null, so a later close does nothing.
  if (!log_file) return std::perror(path);
  set_speaker_listener(log_change);
}

void speaker_log_close() {
  if (!log_file) return;
  set_speaker_listener(nullptr);
  std::fclose(log_file);
  log_file = nullptr;
}

}  // namespace qel
