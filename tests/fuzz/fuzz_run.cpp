// Runs arbitrary bytes as a program file, as qelrun would: loaded, linked
// and run headless with no keys, a virtual clock and drive C: in a scratch
// directory of its own, each run stopped after a budget of instructions.
// Whatever the code does, the host process must not crash.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/host_hooks.h"
#include "machine/machine.h"
#include "startup/start_up.h"

namespace {
std::string scratch_dir, program_path, state_dir;
void remove_scratch() {
  std::filesystem::remove_all(scratch_dir);
  std::filesystem::remove_all(state_dir);
}

// Scratch directories are named by process; those of processes that have
// gone (a run killed for taking too long leaves its own) are removed.
void remove_stale_scratch(const std::filesystem::path& parent) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("qel-fuzz-run-", 0) != 0) continue;
    pid_t pid = pid_t(std::atol(name.c_str() + 13));
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::path parent = std::filesystem::temp_directory_path();
  remove_stale_scratch(parent);
  scratch_dir = (parent / ("qel-fuzz-run-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(scratch_dir);
  std::atexit(remove_scratch);
  program_path = scratch_dir + "/FUZZ.QEL";
  setenv("QEL_DRIVE_C", scratch_dir.c_str(), 1);
  if (chdir(scratch_dir.c_str()) != 0) std::abort();
  setenv("QEL_DISPLAY", "none", 1);
  state_dir = scratch_dir + ".state";  // outside drive C:
  setenv("QEL_STATE_DIR", state_dir.c_str(), 1);
  setenv("QEL_CLOCK", "virtual", 1);
  unsetenv("QEL_INPUT");
  unsetenv("QEL_TRACE");
  // No keys, and the screen text goes nowhere (the fuzzer reports on stderr).
  if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(program_path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // Each input starts with expanded memory of its own.
  std::filesystem::remove_all(state_dir);
  qel::dispatch_budget = 200000;
  char name[] = "qelrun";
  char* argv[] = {name, program_path.data(), nullptr};
  qel::start_up(2, argv, qel::make_host_hooks());
  return 0;
}
