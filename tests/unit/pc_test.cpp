// The stand-in PC's pieces: memory wrap, vectors and services, PSP, BIOS
// data area, tick clock and key buffer.
#include <gtest/gtest.h>

#include <ctime>

#include "pc/bios_data.h"
#include "pc/bios_keyboard.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/pc_boot.h"
#include "pc/psp.h"

namespace qel {
namespace {

TEST(Memory, AccessesWrapInsideTheSegment) {
  clear_memory();
  poke16(0x2000, 0xFFFF, 0xBBAA);
  EXPECT_EQ(peek8(0x2000, 0xFFFF), 0xAA);
  EXPECT_EQ(peek8(0x2000, 0x0000), 0xBB);
  EXPECT_EQ(peek16(0x2000, 0xFFFF), 0xBBAA);
  poke64(0x2000, 0xFFFC, 0x1122334455667788ull);
  EXPECT_EQ(peek32(0x2000, 0x0000), 0x11223344u);
  EXPECT_EQ(peek64(0x2000, 0xFFFC), 0x1122334455667788ull);
  // The very top of the address space stays inside the array.
  poke64(0xFFFF, 0xFFFF, ~0ull);
  EXPECT_EQ(peek64(0xFFFF, 0xFFFF), ~0ull);
}

struct Counter {
  static inline int calls = 0;
  static void service(Regs& r) {
    calls++;
    r.ax = 0x1234;
  }
};

TEST(Interrupts, VectorsLeadToServicesAndCanBeHooked) {
  pc_boot({});
  Regs r;
  set_service(0x60, Counter::service);
  Counter::calls = 0;
  call_interrupt(0x60, r);
  EXPECT_EQ(r.ax, 0x1234);
  // Another vector pointed at the same stub reaches the same service.
  set_vector(0x61, get_vector(0x60));
  call_interrupt(0x61, r);
  EXPECT_EQ(Counter::calls, 2);
  // Only a whole stub is one.
  EXPECT_EQ(stub_at(get_vector(0x61)), 0x60);
  EXPECT_EQ(stub_at(stub_address(0x60) + 1), -1);
  EXPECT_FALSE(serve_stub(far_ptr(0x2000, 0), r));
}

TEST(Interrupts, DosAllocatesThroughInt21) {
  pc_boot({});
  Regs r;
  r.ax = 0x4800;
  r.bx = 0x10;
  call_interrupt(0x21, r);
  EXPECT_FALSE(r.carry());
  uint16_t seg = r.ax;
  r.ax = 0x4800;
  r.bx = 0xFFFF;
  call_interrupt(0x21, r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 8);
  EXPECT_GT(r.bx, 0x8000);  // most of 640 KB is free
  r.ax = 0x4900;
  r.es = seg;
  call_interrupt(0x21, r);
  EXPECT_FALSE(r.carry());
  r.ax = 0x9900;
  call_interrupt(0x21, r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 1);
}

TEST(Psp, CommandTailFromTheArguments) {
  pc_boot({"one", "two words"});
  EXPECT_EQ(peek16(kPspSeg, 0), 0x20CD);
  EXPECT_EQ(peek8(kPspSeg, kPspTailLength), 14);
  char tail[15] = {};
  read_block(kPspSeg, kPspTail, tail, 14);
  EXPECT_STREQ(tail, " one two words");
  EXPECT_EQ(peek8(kPspSeg, kPspTail + 14), 0x0D);
  pc_boot({std::string(200, 'x')});
  EXPECT_EQ(peek8(kPspSeg, kPspTailLength), 126);
}

TEST(BiosData, TicksFollowTheHostClock) {
  pc_boot({});
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  double expected = seconds * 1193180.0 / 65536.0;
  double got = bios_ticks();
  if (seconds > 5 && seconds < 86395) {
    EXPECT_NEAR(got, expected, 40.0);
  }
  EXPECT_EQ(peek8(kBiosDataSeg, kBdaVideoMode), 3);
  EXPECT_EQ(peek16(kBiosDataSeg, kBdaCrtcPort), 0x3D4);
}

// A clock the test sets: ticks and day as given.
class SetClock : public TimeSource {
 public:
  uint32_t ticks = 0;
  long day = 0;
  int64_t local_us() override { return day * kMicrosPerDay + (int64_t(ticks) * 65536 * 1000000 + 1193179) / 1193180; }
};

TEST(BiosData, TicksFollowTheSourceTheHostSetsWithoutAFalseMidnight) {
  pc_boot({});
  SetClock clock;
  clock.ticks = 1000;
  clock.day = 7;  // another day than the host's local time
  set_tick_source(&clock);
  EXPECT_EQ(peek32(kBiosDataSeg, kBdaTicks), 1000u);
  EXPECT_EQ(bios_ticks(), 1000u);
  EXPECT_EQ(peek8(kBiosDataSeg, kBdaMidnight), 0);
  clock.ticks = 5;
  clock.day = 8;
  EXPECT_EQ(bios_ticks(), 5u);
  EXPECT_EQ(peek8(kBiosDataSeg, kBdaMidnight), 1);
  set_tick_source(nullptr);  // the PC's own clock again, for the tests after this one
}

class ScriptedKeys : public KeySource {
 public:
  std::vector<uint16_t> keys;
  bool wait_key(uint16_t* k) override { return poll_key(k); }
  bool poll_key(uint16_t* k) override {
    if (keys.empty()) return false;
    *k = keys.front();
    keys.erase(keys.begin());
    return true;
  }
};

TEST(BiosKeyboard, BufferAndSource) {
  pc_boot({});
  ScriptedKeys source;
  source.keys = {0x1E61, 0x3062};
  set_key_source(&source);
  static bool ended;
  ended = false;
  set_end_of_input_handler([] { ended = true; });
  Regs r;
  r.ax = 0x0100;
  call_interrupt(0x16, r);
  EXPECT_FALSE(r.flags & 0x40);
  EXPECT_EQ(r.ax, 0x1E61);
  EXPECT_EQ(source.keys.size(), 1u);  // the source gave one key, the buffer has it
  r.ax = 0;
  call_interrupt(0x16, r);
  EXPECT_EQ(r.ax, 0x1E61);
  // Keys pushed into the buffer come before the source's.
  ASSERT_TRUE(keyboard_push(0x011B));
  r.ax = 0;
  call_interrupt(0x16, r);
  EXPECT_EQ(r.ax, 0x011B);
  r.ax = 0;
  call_interrupt(0x16, r);
  EXPECT_EQ(r.ax, 0x3062);
  r.ax = 0x0100;
  call_interrupt(0x16, r);
  EXPECT_TRUE(r.flags & 0x40);
  r.ax = 0;
  call_interrupt(0x16, r);
  EXPECT_TRUE(ended);
  // The buffer holds 15 keys.
  for (int i = 0; i < 15; i++) EXPECT_TRUE(keyboard_push(uint16_t(i)));
  EXPECT_FALSE(keyboard_push(99));
  set_key_source(nullptr);
  set_end_of_input_handler(nullptr);
}

}  // namespace
}  // namespace qel
