/*
 * Ties the vector table in PC memory to C++ routines through stubs that carry their own number.
 * Raising an interrupt reads the vector, and stub_at decides whether the address is a stub, whose
 * number indexes services, or machine code for the processor. interrupts_init has to run before
 * set_service and place_stub, since it clears the routines and the list of placed stubs.
 */
#include "pc/interrupts.h"

#include "pc/cpu.h"
#include "pc/layout.h"

namespace qel {

namespace {
constexpr uint8_t kStubTrap = 0xF1;  // an opcode the PC never executes here
constexpr uint8_t kStubReturn = 0xCF;  // IRET
Service services[kServiceStubCount];

// Stubs written outside the table by place_stub, by linear address.
constexpr int kMaxPlacedStubs = 4;
uint32_t placed_stubs[kMaxPlacedStubs];
int placed_stub_count;

void write_stub(FarPtr p, int stub) {
  poke8(p, kStubTrap);
  poke16(far_seg(p), uint16_t(far_off(p) + 1), uint16_t(stub));
  poke8(far_seg(p), uint16_t(far_off(p) + 3), kStubReturn);
}

// In the table only the first byte of a stub counts: base + 8 is stub 2, base + 9 is nothing.
bool is_stub_address(uint32_t lin) {
  uint32_t base = linear(stub_address(0));
  if (lin >= base && lin < base + 4u * kServiceStubCount) return (lin - base) % 4 == 0;
  return is_placed_stub(lin);
}
}  // namespace

bool is_placed_stub(uint32_t lin) {
  for (int i = 0; i < placed_stub_count; i++)
    if (placed_stubs[i] == lin) return true;
  return false;
}

FarPtr stub_address(int stub) { return far_ptr(kBiosSeg, uint16_t(kServiceStubOffset + 4 * stub)); }

void interrupts_init() {
  for (int i = 0; i < kServiceStubCount; i++) {
    write_stub(stub_address(i), i);
    services[i] = nullptr;
  }
  for (int n = 0; n < 256; n++) set_vector(n, stub_address(n));
  placed_stub_count = 0;
}

void place_stub(FarPtr at, int stub) {
  if (placed_stub_count == kMaxPlacedStubs) return;
  write_stub(at, stub);
  placed_stubs[placed_stub_count++] = linear(at);
}

void set_service(int stub, Service s) { services[stub] = s; }

FarPtr get_vector(int n) { return peek32(kVectorSeg, uint16_t(4 * (n & 0xFF))); }
void set_vector(int n, FarPtr handler) { poke32(kVectorSeg, uint16_t(4 * (n & 0xFF)), handler); }

int stub_at(FarPtr address) {
  uint32_t lin = linear(address);
  // A program can overwrite a stub, so the trap byte must still be there. The number is read from
  // memory, low byte first, and checked before it indexes services.
  if (!is_stub_address(lin) || memory[lin] != kStubTrap) return -1;
  uint16_t stub = uint16_t(memory[lin + 1] | memory[lin + 2] << 8);
  return stub < kServiceStubCount ? stub : -1;
}

bool serve_stub(FarPtr address, Regs& r) {
  int stub = stub_at(address);
  if (stub < 0) return false;
  if (services[stub]) services[stub](r);
  return true;
}

void call_service_at(FarPtr address, Regs& r) {
  // A stub with no routine also counts as served, so it never reaches the processor.
  if (!serve_stub(address, r)) cpu_call_interrupt_handler(address, r);
}

void call_interrupt(int n, Regs& r) { call_service_at(get_vector(n), r); }

}  // namespace qel
