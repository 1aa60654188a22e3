// The processor glue: hand-assembled machine code run through cpu_call_far,
// with the registers and memory it must leave.
#include <gtest/gtest.h>

#include <vector>

#include "pc/cpu.h"
#include "pc/dos_exec.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/pc_boot.h"
#include "pc/ports.h"

namespace qel {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kCode = 0x3000, kData = 0x4000, kExtra = 0x5000, kStack = 0x2000;

void put(uint16_t seg, uint16_t off, const Bytes& b) { write_block(seg, off, b.data(), b.size()); }

class Cpu : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_boot({});
    cpu_host_turn = nullptr;
    cpu_set_slice(200000);
  }
  void TearDown() override {
    cpu_host_turn = nullptr;
    cpu_set_slice(200000);
  }
  // Far-calls code at kCode:0000 with DS, ES and the stack set.
  Regs call(const Bytes& code, Regs r = {}) {
    put(kCode, 0, code);
    r.ds = kData;
    r.es = kExtra;
    r.ss = kStack;
    r.sp = 0xFFFE;
    cpu_call_far(far_ptr(kCode, 0), r);
    return r;
  }
};

TEST_F(Cpu, StringInstructionsTakeSegmentOverrides) {
  put(kExtra, 0, {1, 2, 3, 4});
  // mov cx,4; mov si,0; mov di,10h; cld; rep movsb es:[si] -> es:[di]; retf
  Regs r = call({0xB9, 4, 0, 0xBE, 0, 0, 0xBF, 0x10, 0, 0xFC, 0xF3, 0x26, 0xA4, 0xCB});
  EXPECT_EQ(peek32(kExtra, 0x10), 0x04030201u);
  EXPECT_EQ(peek32(kData, 0x10), 0u);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.si, 4);
  EXPECT_EQ(r.di, 0x14);

  // std; mov cx,3; mov di,10h; mov ax,55AAh; rep stosw; cld; retf
  r = call({0xFD, 0xB9, 3, 0, 0xBF, 0x10, 0, 0xB8, 0xAA, 0x55, 0xF3, 0xAB, 0xFC, 0xCB});
  EXPECT_EQ(peek16(kExtra, 0x0C), 0x55AA);
  EXPECT_EQ(peek16(kExtra, 0x10), 0x55AA);
  EXPECT_EQ(peek16(kExtra, 0x0A), 0);
  EXPECT_EQ(r.di, 0x0A);

  // mov si,20h; lodsb cs:[si]; retf
  put(kCode, 0x20, {0x77});
  r = call({0xBE, 0x20, 0, 0x2E, 0xAC, 0xCB});
  EXPECT_EQ(r.al(), 0x77);

  // mov cx,5; xor si,si; xor di,di; cld; repe cmpsb; retf: stops after the fourth pair
  put(kData, 0, {'a', 'b', 'c', 'X', 'e'});
  put(kExtra, 0, {'a', 'b', 'c', 'd', 'e'});
  r = call({0xB9, 5, 0, 0x31, 0xF6, 0x31, 0xFF, 0xFC, 0xF3, 0xA6, 0xCB});
  EXPECT_EQ(r.cx, 1);
  EXPECT_EQ(r.si, 4);
  EXPECT_FALSE(r.flags & 0x40);  // ZF: the last pair differed
}

TEST_F(Cpu, FarJumpsCallsAndReturnsWithACount) {
  // 3000: jmp far 3100:0000
  // 3100: push 1234h; call far 3200:0000; mov cx,5; retf
  // 3200: mov bp,sp; mov dx,[bp+4]; retf 2
  put(0x3100, 0, {0x68, 0x34, 0x12, 0x9A, 0, 0, 0, 0x32, 0xB9, 5, 0, 0xCB});
  put(0x3200, 0, {0x8B, 0xEC, 0x8B, 0x56, 0x04, 0xCA, 2, 0});
  Regs r = call({0xEA, 0, 0, 0, 0x31});
  EXPECT_EQ(r.dx, 0x1234);
  EXPECT_EQ(r.cx, 5);
  EXPECT_EQ(r.sp, 0xFFFE);  // the far return popped the argument, the call's frame is gone
}

TEST_F(Cpu, InterruptsClearIfAndIretRestoresTheFlags) {
  // handler 3300:0000: pushf; pop bx; iret
  put(0x3300, 0, {0x9C, 0x5B, 0xCF});
  set_vector(0x60, far_ptr(0x3300, 0));
  // stc; int 60h; pushf; pop ax; retf
  Regs r = call({0xF9, 0xCD, 0x60, 0x9C, 0x58, 0xCB});
  EXPECT_EQ(r.bx & 0x0201, 0x0001);  // in the handler: carry as raised, IF clear
  EXPECT_EQ(r.ax & 0x0201, 0x0201);  // after IRET: both back
  EXPECT_EQ(r.sp, 0xFFFE);
}

struct Service61 {
  static inline uint16_t flags_seen;
  static void serve(Regs& r) {
    flags_seen = r.flags;
    r.ax = 0x99;
    r.set_carry(!r.carry());
  }
};

TEST_F(Cpu, StandInServicesTakeAndGiveTheCodesFlags) {
  set_service(0x61, Service61::serve);
  // stc; int 61h; pushf; pop bx; retf
  Regs r = call({0xF9, 0xCD, 0x61, 0x9C, 0x5B, 0xCB});
  EXPECT_EQ(Service61::flags_seen & 0x0201, 0x0201);
  EXPECT_EQ(r.ax, 0x99);
  EXPECT_EQ(r.bx & 1, 0);  // the service's carry
  // A far call to the stub with flags pushed first (how a hooked handler
  // chains to the old vector): served, then back as IRET returns.
  FarPtr stub = stub_address(0x61);
  r = call({0xF8, 0x9C, 0x9A, uint8_t(far_off(stub)), uint8_t(far_off(stub) >> 8), uint8_t(far_seg(stub)),
            uint8_t(far_seg(stub) >> 8), 0xCB});
  EXPECT_EQ(r.ax, 0x99);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.sp, 0xFFFE);
}

struct PortLog {
  static inline std::vector<std::pair<uint16_t, uint8_t>> writes;
  static uint8_t read(uint16_t port) { return uint8_t(0xA0 + (port & 0xF)); }
  static void write(uint16_t port, uint8_t v) { writes.emplace_back(port, v); }
};

TEST_F(Cpu, PortAccessesReachTheStandInBytewise) {
  for (uint16_t p = 0x80; p < 0x84; p++) register_port(p, PortLog::read, PortLog::write);
  PortLog::writes.clear();
  // mov dx,80h; mov eax,44332211h; out dx,eax; mov ax,6655h; out dx,ax; in ax,dx; retf
  Regs r = call({0xBA, 0x80, 0, 0x66, 0xB8, 0x11, 0x22, 0x33, 0x44, 0x66, 0xEF, 0xB8, 0x55, 0x66, 0xEF, 0xED, 0xCB});
  std::vector<std::pair<uint16_t, uint8_t>> expected = {{0x80, 0x11}, {0x81, 0x22}, {0x82, 0x33},
                                                        {0x83, 0x44}, {0x80, 0x55}, {0x81, 0x66}};
  EXPECT_EQ(PortLog::writes, expected);
  EXPECT_EQ(r.ax, 0xA1A0);
  // mov dx,300h; in al,dx; retf: nobody decodes it
  r = call({0xBA, 0x00, 0x03, 0xEC, 0xCB});
  EXPECT_EQ(r.al(), 0xFF);
}

TEST_F(Cpu, NothingBeyondTheAddressSpaceIsReached) {
  // Protected mode with a flat 4 GB data segment: a write at 2 MB and one
  // across the top of the high memory area; reads above it are open bus.
  // GDT at 3000:0100 (null, flat data), its pointer at 3000:0120.
  put(kCode, 0x100, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0x92, 0xCF, 0});
  put(kCode, 0x120, {0x0F, 0, 0x00, 0x01, 0x03, 0x00});
  Bytes code = {
      0xFA,                                      // cli
      0x2E, 0x0F, 0x01, 0x16, 0x20, 0x01,        // lgdt cs:[120h]
      0x0F, 0x20, 0xC0, 0x0C, 0x01, 0x0F, 0x22, 0xC0,  // mov eax,cr0; or al,1; mov cr0,eax
      0xB8, 0x08, 0x00, 0x8E, 0xD8,              // mov ax,8; mov ds,ax
      0x66, 0xBF, 0x00, 0x00, 0x20, 0x00,        // mov edi,200000h
      0x66, 0x67, 0xC7, 0x07, 0x44, 0x33, 0x22, 0x11,  // mov dword [edi],11223344h
      0x67, 0x8B, 0x1F,                          // mov bx,[edi]
      0x66, 0xBF, 0xFE, 0xFF, 0x10, 0x00,        // mov edi,10FFFEh
      0x66, 0x67, 0xC7, 0x07, 0x88, 0x77, 0x66, 0x55,  // mov dword [edi],55667788h
      0x0F, 0x20, 0xC0, 0x24, 0xFE, 0x0F, 0x22, 0xC0,  // mov eax,cr0; and al,0FEh; mov cr0,eax
      0xCB};                                     // retf
  Regs r = call(code);
  EXPECT_EQ(r.bx, 0xFFFF);
  EXPECT_EQ(memory[0x10FFFE], 0x88);
  EXPECT_EQ(memory[0x10FFFF], 0x77);
  EXPECT_EQ(memory[kMemorySize], 0);  // the slack past the end stays untouched
}

TEST_F(Cpu, LongRunsComeInSlicesWithTheHostsTurn) {
  static int turns, turns_disabled;
  turns = turns_disabled = 0;
  cpu_set_slice(1000);
  cpu_host_turn = [](bool enabled) { enabled ? turns++ : turns_disabled++; };
  // mov cx,FFFFh; loop $; retf
  Regs r = call({0xB9, 0xFF, 0xFF, 0xE2, 0xFE, 0xCB});
  EXPECT_EQ(r.cx, 0);
  EXPECT_GE(turns, 60);
  EXPECT_EQ(turns_disabled, 0);
  // cli first: the turns say so
  turns = 0;
  call({0xFA, 0xB9, 0xFF, 0xFF, 0xE2, 0xFE, 0xFB, 0xCB});
  EXPECT_GE(turns_disabled, 60);
}

TEST_F(Cpu, ATickDuringMachineCodeRunsItsHandlerOnTheCodesStack) {
  // 1Ch handler 3300:0040: inc word cs:[80h]; iret
  put(0x3300, 0x40, {0x2E, 0xFF, 0x06, 0x80, 0x00, 0xCF});
  set_vector(0x1C, far_ptr(0x3300, 0x40));
  cpu_set_slice(1000);
  cpu_host_turn = [](bool enabled) {
    if (enabled) cpu_hardware_interrupt(0x1C);
  };
  // mov cx,FFFFh; push cx; loop $; pop ax; retf: the stack stays whole
  Regs r = call({0xB9, 0xFF, 0xFF, 0x51, 0xE2, 0xFE, 0x58, 0xCB});
  EXPECT_GE(peek16(0x3300, 0x80), 60);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.sp, 0xFFFE);
}

TEST_F(Cpu, FaultsGoThroughTheirVector) {
  // With the stand-in's vector, a divide error ends the program.
  // xor cx,cx; div cx; retf
  EXPECT_THROW(call({0x31, 0xC9, 0xF7, 0xF1, 0xCB}), ProgramEnd);
  // A handler of its own sees the faulting instruction's address.
  // handler 3300:0000: mov bp,sp; mov bx,[bp]; add word [bp],2; iret
  put(0x3300, 0, {0x8B, 0xEC, 0x8B, 0x5E, 0x00, 0x83, 0x46, 0x00, 0x02, 0xCF});
  set_vector(0x00, far_ptr(0x3300, 0));
  Regs r = call({0x31, 0xC9, 0xF7, 0xF1, 0xCB});
  EXPECT_EQ(r.bx, 2);
  // Code that jumps into the middle of a service stub cannot go on there.
  EXPECT_THROW(call({0xEA, 0x01, 0xE0, 0x00, 0xF0}), ProgramEnd);
}

}  // namespace
}  // namespace qel
