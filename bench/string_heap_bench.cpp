// Times the string heap's common paths: making a temporary and handing it
// to a variable, copying between variables, and compacting a full heap.
//   string_heap_bench            (build with: cmake --build . --target benchmarks)
#include <cstdio>
#include <string>

#include "machine/far_memory.h"
#include "pc/pc_boot.h"
#include "values/string_heap.h"
#include "timing.h"

int main() {
  using namespace qel;
  pc_boot({});
  init_string_heap();
  constexpr int kVariables = 1000;
  uint16_t seg = far_alloc_zeroed(kVariables, 4);
  fill_empty_strings(seg, kVariables);
  auto variable = [&](int i) { return far_ptr(seg, uint16_t(4 * (i % kVariables))); };
  std::string text(20, 'x');

  double handed = nanoseconds_each(2000000, [&](int i) { AssignString(variable(i), new_temp_string(text)); });
  // Sources of 20 and 21 characters: every copy needs a new block.
  AssignString(variable(0), new_temp_string(std::string(21, 'z')));
  double copied = nanoseconds_each(2000000, [&](int i) { AssignString(variable(2 + i % 998), variable(i / 998 % 2)); });
  double equal = nanoseconds_each(2000000, [&](int i) { AssignString(variable(2 + i % 998), variable(1)); });
  // A heap of about 400 KB in 7 segments where a tenth of the strings
  // are replaced before each compaction.
  for (int i = 0; i < kVariables; i++) AssignString(variable(i), new_temp_string(std::string(400, 'y')));
  double compaction = nanoseconds_each(200, [&](int round) {
    for (int i = 0; i < kVariables / 10; i++) AssignString(variable(round * 7 + i * 10), new_temp_string(std::string(400, 'w')));
    CollectGarbage(0);
  });
  std::printf("temporary of 20 characters handed to a variable: %.0f ns\n", handed);
  std::printf("variable copied into a new block:                 %.0f ns\n", copied);
  std::printf("variable copied into an equal-length block:       %.0f ns\n", equal);
  std::printf("100 strings of 400 replaced, then a compaction of %d segments: %.0f us\n", string_heap_segment_count(),
              compaction / 1000);
  std::printf("compactions run: %u\n", string_heap_collections());
}
