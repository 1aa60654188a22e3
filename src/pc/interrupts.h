// Interrupt vectors and the services behind them.  Every vector initially
// points at a four-byte stub in the BIOS segment (F1h, stub number as a
// word, CFh), and a stub stands for one service routine written in C++.
// Raising an interrupt follows the vector as the processor would, so a
// program that reads a vector, or the run time that hooks one and chains
// to the old one, reaches the same service; a vector a program pointed at
// its own machine code runs that code on the processor (pc/cpu.h).
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace qel {

// Processor registers handed to and returned by a service.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  uint16_t ds = 0, es = 0, ss = 0, flags = 0;
  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_carry(bool c) { flags = uint16_t(c ? (flags | 1) : (flags & ~1)); }
  bool carry() const { return flags & 1; }
};

using Service = void (*)(Regs&);

// Stub numbers beyond the 256 vectors, for the run-time's own handlers.
constexpr int kStubBreakHook = 0x100;
constexpr int kStubTimerHook = 0x101;
constexpr int kStubCriticalErrorHook = 0x102;

// Writes the stubs and points every vector n at stub n.
void interrupts_init();

// Writes a copy of stub `stub` at `at`, for a service whose entry must lie
// in a segment of its own (the expanded-memory manager's, beside its device
// header); interrupts, calls and jumps to it reach the same routine.
// Undone by interrupts_init.
void place_stub(FarPtr at, int stub);
// A stub place_stub wrote is at linear address `lin`.
bool is_placed_stub(uint32_t lin);

// Installs the C++ routine behind stub `stub` (null: the stub just returns).
void set_service(int stub, Service s);
FarPtr stub_address(int stub);

FarPtr get_vector(int n);
void set_vector(int n, FarPtr handler);

// The stub number at `address`, or -1 if it is not a service stub.
int stub_at(FarPtr address);
// Runs the service of the stub at `address`; false (and nothing done) if
// it is not a stub.  Runs no machine code, so it is safe in a signal handler.
bool serve_stub(FarPtr address, Regs& r);

// Transfers to the interrupt handler at `address` as INT would: a stub's
// service, or machine code on the processor.
void call_service_at(FarPtr address, Regs& r);

// Raises software or hardware interrupt n through its vector.
void call_interrupt(int n, Regs& r);

}  // namespace qel
