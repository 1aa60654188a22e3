// Runs arbitrary bytes as a program file, as qelrun would: loaded, linked
// and run headless with no keys, a virtual clock and drive C: in a scratch
// directory of its own, each run stopped after a budget of instructions.
// Whatever the code does, the host process must not crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine/machine.h"
#include "startup/start_up.h"

namespace {
std::string scratch_dir, program_path;
void remove_scratch() { std::filesystem::remove_all(scratch_dir); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/qel-fuzz-run-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  scratch_dir = dir;
  std::atexit(remove_scratch);
  program_path = scratch_dir + "/FUZZ.QEL";
  setenv("QEL_DRIVE_C", dir, 1);
  if (chdir(dir) != 0) std::abort();
  setenv("QEL_DISPLAY", "none", 1);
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
  qel::dispatch_budget = 200000;
  char name[] = "qelrun";
  char* argv[] = {name, program_path.data(), nullptr};
  qel::start_up(2, argv);
  return 0;
}
