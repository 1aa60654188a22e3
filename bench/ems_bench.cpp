// Times expanded memory: a mapping through interrupt 67h (each copies a
// 16 KB page out of the frame and another in), and the item store's push
// and pop of a small and of a large item, and of a whole screen of mode
// 12h as an image item (155,526 bytes), in expanded memory and in swap
// files.
//   ems_bench            (build with: cmake --build . --target benchmarks)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ems/item_data.h"
#include "ems/item_store.h"
#include "ems/store.h"
#include "machine/far_memory.h"
#include "pc/ems_manager.h"
#include "pc/interrupts.h"
#include "pc/pc_boot.h"
#include "screen/screen_mode.h"
#include "values/string_heap.h"
#include "timing.h"

int main() {
  using namespace qel;
  char dir[] = "/tmp/qel_ems_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  setenv("QEL_DRIVE_C", dir, 1);
  pc_boot({});
  init_string_heap();
  ems_manager_init_pages(kEmsMaxPages);
  store_open();
  screen_start_up();
  SetMode(0x12);

  Regs a;
  a.ax = 0x4300;
  a.bx = 4;
  call_interrupt(0x67, a);
  uint16_t handle = a.dx;
  double map = nanoseconds_each(200000, [&](int i) {
    Regs r;
    r.ax = uint16_t(0x4400 | (i & 3));
    r.bx = uint16_t((i >> 2) & 3);
    r.dx = handle;
    call_interrupt(0x67, r);
  });

  uint16_t vars = far_alloc_zeroed(1, 16);
  ItemOperand integer;
  integer.type = kItemInt;
  integer.slot = far_ptr(vars, 0);
  ItemOperand block;
  block.type = kItemBlock;
  block.slot = far_ptr(0x1000, 0) | uint64_t(65536) << 32;
  ItemOperand screen_image, screen_place;
  screen_image.type = screen_place.type = kItemImage;
  auto push_pop = [&](ItemOperand& item, int n, ItemOperand* place = nullptr) {
    return nanoseconds_each(n, [&](int) {
      ItemOperand pushed = item;
      if (file_mode()) {
        file_push(pushed, "");
        file_pop(place ? *place : item);
      } else {
        ems_push(pushed, "");
        ems_pop(place ? *place : item);
      }
    });
  };
  screen_image.x2 = 639, screen_image.y2 = 479;
  double small_ems = push_pop(integer, 200000), large_ems = push_pop(block, 5000);
  double image_ems = push_pop(screen_image, 200, &screen_place);
  store.state.swap_base = "B";
  file_mode_started();
  double small_file = push_pop(integer, 5000), large_file = push_pop(block, 1000);
  double image_file = push_pop(screen_image, 100, &screen_place);

  std::printf("a page mapped through interrupt 67h:            %.0f ns\n", map);
  std::printf("push and pop of an integer, expanded memory:     %.0f ns\n", small_ems);
  std::printf("push and pop of a 64 KB block, expanded memory:  %.0f ns\n", large_ems);
  std::printf("push and pop of an integer, swap files:          %.0f ns\n", small_file);
  std::printf("push and pop of a 64 KB block, swap files:       %.0f ns\n", large_file);
  std::printf("push and pop of a 640 x 480 screen, expanded memory: %.0f ns\n", image_ems);
  std::printf("push and pop of a 640 x 480 screen, swap files:      %.0f ns\n", image_file);
  std::filesystem::remove_all(dir);
}
