// The stand-in PC's expanded-memory manager: where programs find it, its
// functions and their errors, pages copied through the frame, and the
// machine-state file that carries allocated handles from run to run.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/ems_machine_state.h"
#include "pc/ems_manager.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/pc_boot.h"

namespace qel {
namespace {

Regs ems(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.dx = dx;
  call_interrupt(0x67, r);
  return r;
}
uint8_t status(const Regs& r) { return r.ah(); }

uint16_t allocate(uint16_t pages) {
  Regs r = ems(0x4300, pages);
  EXPECT_EQ(status(r), 0);
  return r.dx;
}

class EmsManager : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_boot({});
    ems_manager_init_pages(16);
  }
};

TEST_F(EmsManager, ProgramsFindItByTheDeviceNameInTheSegmentOfVector67h) {
  FarPtr v = get_vector(0x67);
  char name[9] = {};
  read_block(far_seg(v), 0x0A, name, 8);
  EXPECT_STREQ(name, "EMMXXXX0");
  EXPECT_EQ(far_seg(v), kEmsManagerSeg);
  EXPECT_EQ(status(ems(0x4000)), 0);
  Regs r = ems(0x4100);
  EXPECT_EQ(r.bx, kEmsFrameSeg);
  EXPECT_EQ(ems(0x4600).al(), 0x32);
  EXPECT_EQ(status(ems(0x5A00)), kEmsUndefinedFunction);
}

TEST_F(EmsManager, NoManagerLeavesNoHeaderAndTheDefaultVector) {
  ems_manager_init_pages(0);
  FarPtr v = get_vector(0x67);
  EXPECT_EQ(v, stub_address(0x67));
  char name[8];
  read_block(far_seg(v), 0x0A, name, 8);
  EXPECT_NE(std::memcmp(name, "EMMXXXX0", 8), 0);
  Regs r;
  r.ax = 0x4000;
  call_interrupt(0x67, r);
  EXPECT_EQ(r.ax, 0x4000);  // the default stub returns and changes nothing
}

TEST_F(EmsManager, AllocationCountsPagesAndRefusesAsLimSays) {
  Regs r = ems(0x4200);
  EXPECT_EQ(r.bx, 16);
  EXPECT_EQ(r.dx, 16);
  EXPECT_EQ(status(ems(0x4300, 0)), kEmsZeroPages);
  EXPECT_EQ(status(ems(0x4300, 17)), kEmsNotEnoughPages);
  uint16_t a = allocate(10);
  EXPECT_NE(a, 0);
  EXPECT_EQ(status(ems(0x4300, 7)), kEmsNotEnoughFree);
  uint16_t b = allocate(6);
  EXPECT_NE(a, b);
  EXPECT_EQ(ems(0x4200).bx, 0);
  EXPECT_EQ(ems(0x4B00).bx, 2);
  EXPECT_EQ(ems(0x4C00, 0, b).bx, 6);
  EXPECT_EQ(status(ems(0x4500, 0, a)), 0);
  EXPECT_EQ(status(ems(0x4500, 0, a)), kEmsInvalidHandle);
  EXPECT_EQ(status(ems(0x4500, 0, 0)), kEmsInvalidHandle);
  EXPECT_EQ(status(ems(0x4C00, 0, a)), kEmsInvalidHandle);
  EXPECT_EQ(ems(0x4200).bx, 10);
  // 4Dh lists every handle with its pages.
  Regs all;
  all.ax = 0x4D00;
  all.es = 0x2000;
  all.di = 0x0010;
  call_interrupt(0x67, all);
  EXPECT_EQ(all.bx, 1);
  EXPECT_EQ(peek16(0x2000, 0x10), b);
  EXPECT_EQ(peek16(0x2000, 0x12), 6);
}

TEST_F(EmsManager, TheLastHandleNumberIs255) {
  ems_manager_init_pages(kEmsMaxPages);
  for (int i = 0; i < kEmsMaxHandles; i++) EXPECT_EQ(allocate(1), i + 1);
  EXPECT_EQ(status(ems(0x4300, 1)), kEmsNoHandles);
}

TEST_F(EmsManager, MappingCopiesPagesIntoTheFrameAndBack) {
  uint16_t h = allocate(3);
  EXPECT_EQ(status(ems(0x4400, 0, h)), 0);
  poke32(kEmsFrameSeg, 0x0000, 0x11111111);
  EXPECT_EQ(status(ems(0x4401, 1, h)), 0);
  poke32(kEmsFrameSeg, 0x4000, 0x22222222);
  uint32_t maps = ems_map_count();
  // Page 1 into physical page 0: page 0's bytes go back to it first.
  EXPECT_EQ(status(ems(0x4400, 1, h)), 0);
  EXPECT_EQ(ems_map_count(), maps + 1);
  EXPECT_EQ(status(ems(0x4401, 0, h)), 0);
  EXPECT_EQ(peek32(kEmsFrameSeg, 0x4000), 0x11111111u);
  EXPECT_EQ(peek32(kEmsFrameSeg, 0x0000), 0x22222222u);
  EXPECT_EQ(status(ems(0x4402, 2, h)), 0);
  EXPECT_EQ(peek32(kEmsFrameSeg, 0x8000), 0u);  // a new page is zeros
  // Errors change nothing and are not counted.
  maps = ems_map_count();
  EXPECT_EQ(status(ems(0x4404, 0, h)), kEmsBadPhysicalPage);
  EXPECT_EQ(status(ems(0x4400, 3, h)), kEmsBadLogicalPage);
  EXPECT_EQ(status(ems(0x4400, 0, 77)), kEmsInvalidHandle);
  EXPECT_EQ(ems_map_count(), maps);
  EXPECT_EQ(peek32(kEmsFrameSeg, 0x0000), 0x22222222u);
}

TEST_F(EmsManager, APageMappedTwiceKeepsTheCopyMappedLast) {
  uint16_t h = allocate(3);
  ems(0x4400, 0, h);
  poke32(kEmsFrameSeg, 0x0000, 0xAAAAAAAA);
  ems(0x4401, 0, h);  // the same page again: it shows the first copy's bytes
  EXPECT_EQ(peek32(kEmsFrameSeg, 0x4000), 0xAAAAAAAAu);
  poke32(kEmsFrameSeg, 0x4000, 0xBBBBBBBB);
  ems(0x4401, 1, h);  // the later copy goes back to the page
  ems(0x4400, 2, h);  // the older one is out of date and does not
  ems(0x4403, 0, h);
  EXPECT_EQ(peek32(kEmsFrameSeg, 0xC000), 0xBBBBBBBBu);
}

TEST_F(EmsManager, ExportWritesTheFrameBackFirstAndImportKeepsNumbers) {
  uint16_t h = allocate(2);
  ems(0x4403, 1, h);
  poke32(kEmsFrameSeg, 0xC000, 0xCAFEF00D);
  std::vector<EmsHandleImage> images = ems_export_handles();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].number, h);
  uint32_t word;
  std::memcpy(&word, images[0].pages.data() + kEmsPageBytes, 4);
  EXPECT_EQ(word, 0xCAFEF00Du);

  ems_manager_init_pages(16);
  images[0].number = 9;
  ASSERT_TRUE(ems_import_handles(std::move(images)));
  EXPECT_EQ(ems(0x4C00, 0, 9).bx, 2);
  EXPECT_EQ(ems(0x4200).bx, 14);
  EXPECT_EQ(allocate(1), 1);  // new numbers come from the unused ones
  ems(0x4400, 1, 9);
  EXPECT_EQ(peek32(kEmsFrameSeg, 0), 0xCAFEF00Du);

  std::vector<EmsHandleImage> too_big{{20, std::vector<uint8_t>(15 * size_t(kEmsPageBytes))}};
  EXPECT_FALSE(ems_import_handles(std::move(too_big)));
  EXPECT_EQ(ems(0x4200).bx, 13);
}

// The machine-state file in a directory of the test's own.
class EmsMachineState : public EmsManager {
 protected:
  void SetUp() override {
    EmsManager::SetUp();
    char dir[] = "/tmp/qel_ems_state_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    setenv("QEL_STATE_DIR", dir, 1);
  }
  void TearDown() override {
    ems_machine_state_detach();
    unsetenv("QEL_STATE_DIR");
    std::filesystem::remove_all(dir_);
  }
  std::string file() const { return dir_ + "/ems.state"; }
  // A new run: a fresh manager that takes the file over (after the
  // earlier run has written it, a file of `bytes` when given).
  void next_run(const std::string* bytes = nullptr) {
    ems_machine_state_detach();
    if (bytes) write_file(*bytes);
    ems_manager_init_pages(16);
    ems_machine_state_attach();
  }
  void write_file(const std::string& bytes) { std::ofstream(file(), std::ios::binary) << bytes; }

  std::string dir_;
};

TEST_F(EmsMachineState, AllocatedHandlesOutliveTheRun) {
  ems_machine_state_attach();
  uint16_t h = allocate(2);
  ems(0x4401, 1, h);
  poke32(kEmsFrameSeg, 0x4000, 0x12345678);
  next_run();
  EXPECT_EQ(ems(0x4C00, 0, h).bx, 2);
  ems(0x4402, 1, h);
  EXPECT_EQ(peek32(kEmsFrameSeg, 0x8000), 0x12345678u);
  // Given back, nothing is kept: the file goes.
  ems(0x4500, 0, h);
  next_run();
  EXPECT_EQ(ems(0x4B00).bx, 0);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(EmsMachineState, ARunWhileAnotherHoldsTheLockKeepsNothing) {
  int other = ::open((dir_ + "/ems.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  write_file(std::string("QELEMS\x1A\x01\x00\x00", 10));
  ems_machine_state_attach();
  allocate(1);
  ems_machine_state_detach();
  EXPECT_EQ(std::filesystem::file_size(file()), 10u);  // left as the other run has it
  ::close(other);
}

TEST_F(EmsMachineState, ADamagedFileIsNotUsedAndIsReplaced) {
  const std::string cases[] = {
      "not a state file",
      std::string("QELEMS\x1A\x01\x01\x00\x05\x00\x01\x00", 14),           // ends early
      std::string("QELEMS\x1A\x01\x01\x00\x00\x00\x01\x00", 14) + std::string(16384, 'x'),  // handle 0
      std::string("QELEMS\x1A\x01\x00\x00", 10) + "trailing",
  };
  for (const std::string& bytes : cases) {
    next_run(&bytes);
    EXPECT_EQ(ems(0x4B00).bx, 0);
    EXPECT_EQ(ems(0x4200).bx, 16);
  }
  allocate(1);
  next_run();
  EXPECT_EQ(ems(0x4B00).bx, 1);
}

TEST_F(EmsMachineState, AFileLargerThanTheManagerIsKeptAsItIs) {
  ems_manager_init_pages(16);
  ems_machine_state_attach();
  allocate(12);
  ems_machine_state_detach();
  auto size = std::filesystem::file_size(file());
  ems_manager_init_pages(8);
  ems_machine_state_attach();
  EXPECT_EQ(ems(0x4B00).bx, 0);
  allocate(1);
  ems_machine_state_detach();
  EXPECT_EQ(std::filesystem::file_size(file()), size);
}

}  // namespace
}  // namespace qel
