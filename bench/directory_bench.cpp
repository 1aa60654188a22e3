// Times opening files through DOS in large host directories: the first
// open reads and aliases the directory, later ones find the name in the
// listing kept until the directory changes.
//   directory_bench            (build with: cmake --build . --target benchmarks)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/dos_drives.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/pc_boot.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Opens and closes DOS file `name`; false if the open fails.
bool open_close(const std::string& name) {
  using namespace qel;
  write_block(kDataSeg, 0x100, name.c_str(), name.size() + 1);
  Regs r;
  r.ax = 0x3D00;
  r.ds = kDataSeg;
  r.dx = 0x100;
  call_interrupt(0x21, r);
  if (r.carry()) return false;
  r.bx = r.ax;
  r.ax = 0x3E00;
  call_interrupt(0x21, r);
  return true;
}

std::string file_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%07d.DAT", i);
  return name;
}

// Half the entries have 8.3 names, half long ones that need aliases.
void fill(const fs::path& dir, int count) {
  fs::create_directories(dir);
  for (int i = 0; i < count; i++) {
    std::string host = i % 2 ? "long file name number " + std::to_string(i) + ".data" : file_name(i);
    std::ofstream(dir / host) << i;
  }
}

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

}  // namespace

int main() {
  fs::path root = fs::temp_directory_path() / ("qel-directory-bench-" + std::to_string(getpid()));
  const int counts[] = {1000, 4000, 10000};
  for (int count : counts) fill(root / std::to_string(count), count);
  setenv("QEL_DRIVE_C", root.c_str(), 1);
  qel::pc_boot({});
  bool ok = true;
  for (int count : counts) {
    std::string dir = std::to_string(count) + "\\";
    auto start = Clock::now();
    ok &= open_close(dir + file_name(0));
    double first = microseconds(Clock::now() - start);
    constexpr int kOpens = 20000;
    start = Clock::now();
    for (int i = 0; i < kOpens; i++) ok &= open_close(dir + file_name(2 * (i * 7919 % (count / 2))));
    double each = microseconds(Clock::now() - start) / kOpens;
    std::printf("%5d entries: first open %8.0f us, then %6.1f us per open and close\n", count, first, each);
  }
  fs::remove_all(root);
  if (!ok) std::printf("an open failed\n");
  return ok ? 0 : 1;
}
