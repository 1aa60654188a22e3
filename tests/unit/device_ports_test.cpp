// The printer and serial devices of the channels over the BIOS ports,
// with ends that play a busy printer, a printer that times out, and a
// serial line that takes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/errors.h"
#include "machine/machine.h"
#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/pc_boot.h"
#include "pc/printer_ports.h"
#include "pc/serial_ports.h"
#include "screen/output.h"
#include "system/channels.h"
#include "system/device_ports.h"

namespace qel {
namespace {

// Busy for `busy_polls` status reads after each byte; the first `refusals`
// sends time out without taking the byte; a break comes at poll `break_at`.
struct ScriptedPrinter : PrinterSink {
  std::string taken;
  int busy_polls = 0, refusals = 0, break_at = -1;
  int polls = 0, busy_left = 0;
  uint8_t send(uint8_t byte) override {
    if (refusals > 0) {
      refusals--;
      busy_left = busy_polls;
      return kPrinterTimeOut | kPrinterSelected;
    }
    taken += char(byte);
    busy_left = busy_polls;
    return busy_left ? kPrinterSelected : kPrinterReady;
  }
  uint8_t status() override {
    if (++polls == break_at) pending_events = uint8_t(pending_events | EV_BREAK);
    if (busy_left > 0) return busy_left--, kPrinterSelected;
    return kPrinterReady;
  }
};

// Takes `room` bytes, then reports it is out of paper.
struct PaperOut : PrinterSink {
  std::string taken;
  size_t room = 0;
  uint8_t send(uint8_t byte) override {
    if (taken.size() >= room) return kPrinterOutOfPaper | kPrinterSelected;
    taken += char(byte);
    return kPrinterReady;
  }
};

struct DeadLine : SerialLine {
  bool send(uint8_t, int) override { return false; }
  int receive(int) override { return -1; }
  bool ready() override { return false; }
};

class DevicePorts : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_boot({});
    pending_events = 0;
    printColumn = 0;
  }
  void TearDown() override {
    attach_printer(1, nullptr);
    attach_serial(0, nullptr);
    pending_events = 0;
  }
  void print(const std::string& text) {
    write_port_device(kDeviceLpt1 - 1, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  ScriptedPrinter printer;
};

TEST_F(DevicePorts, PortsInTheBiosDataArea) {
  EXPECT_EQ(peek16(kBiosDataSeg, kBdaSerialPorts), 0x3F8);
  EXPECT_EQ(peek16(kBiosDataSeg, kBdaPrinterPorts), 0x378);
  uint16_t equipment = peek16(kBiosDataSeg, kBdaEquipment);
  EXPECT_EQ(equipment >> 9 & 7, 4);
  EXPECT_EQ(equipment >> 14, 3);
}

TEST_F(DevicePorts, ABusyPrinterIsWaitedFor) {
  printer.busy_polls = 3;
  attach_printer(1, &printer);
  print("AB\r\n");
  EXPECT_EQ(printer.taken, "AB\r\n");
  EXPECT_EQ(printer.polls, 16);  // three busy answers and a ready one a byte
  EXPECT_EQ(printColumn, 1);
}

TEST_F(DevicePorts, AByteNotTakenIsSentAgain) {
  printer.refusals = 2;
  printer.busy_polls = 1;
  attach_printer(1, &printer);
  print("xy");
  EXPECT_EQ(printer.taken, "xy");
}

TEST_F(DevicePorts, ABreakWhileBusyDropsTheRest) {
  printer.busy_polls = 5;
  printer.break_at = 2;
  attach_printer(1, &printer);
  print("abc");
  EXPECT_EQ(printer.taken, "a");
  EXPECT_EQ(printColumn, 1);
}

TEST_F(DevicePorts, APortWithNoEndTakesEverything) {
  print("lost");
  EXPECT_EQ(printColumn, 4);
}

TEST_F(DevicePorts, SerialTimeOutRaises58AndAReadEndsOnABreak) {
  DeadLine line;
  attach_serial(0, &line);
  uint8_t byte = 'x';
  try {
    write_port_device(kDeviceCom1, &byte, 1);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, kErrCom);
  }
  pending_events = EV_BREAK;
  EXPECT_EQ(read_port_device(kDeviceCom1), '\n');
  EXPECT_EQ(serial_receive(kDeviceCom1), -1);
  EXPECT_EQ(read_port_device(kDeviceLpt1), '\n');
}

TEST_F(DevicePorts, PrintScreenSendsTheTextPageAndStopsAtAPrinterError) {
  PaperOut paper;
  paper.room = 100000;
  attach_printer(0, &paper);
  poke16(0xB800, 0, 0x0741);  // "A" at the top left
  Regs r;
  call_interrupt(0x05, r);
  EXPECT_EQ(paper.taken.size(), 25u * 82);
  EXPECT_EQ(paper.taken.substr(0, 1), "A");
  EXPECT_EQ(paper.taken.substr(80, 2), "\r\n");
  EXPECT_EQ(peek8(kPrintScreenStatusSeg, 0), 0);
  paper.taken.clear();
  paper.room = 10;
  call_interrupt(0x05, r);
  EXPECT_EQ(paper.taken.size(), 10u);
  EXPECT_EQ(peek8(kPrintScreenStatusSeg, 0), 0xFF);
  attach_printer(0, nullptr);
}

}  // namespace
}  // namespace qel
