#include "pc/cpu.h"

#include "pc/x86emu_library.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace qel {

void (*cpu_host_turn)(bool interrupts_enabled);
void (*cpu_fault_handler)(const char* what, FarPtr where);
FarPtr (*cpu_machine_stack)();

namespace {

constexpr uint16_t kFlagTrap = 0x0100, kFlagInterrupt = 0x0200;
constexpr uint16_t kFlagsOnEntry = 0x0202;
constexpr int kMaxNesting = 8;

uint32_t slice_instructions = 200000;

// One emulator per nesting level, made when first needed: a service that
// machine code calls may run machine code again, and each run keeps its
// own processor state.
struct Level {
  x86emu_t* emu = nullptr;
  std::exception_ptr error;  // thrown inside a callback, rethrown after the run
};
Level levels[kMaxNesting];
const X86emuLibrary* library;  // opened with the first emulator
int nesting;  // levels in use

constexpr uint32_t sentinel_linear() { return linear(kBiosSeg, kCpuReturnOffset); }

[[noreturn]] void fault(const char* what, FarPtr where) {
  if (cpu_fault_handler) cpu_fault_handler(what, where);
  throw CpuFault{what, where};
}

// ---- Memory and ports: everything goes to the stand-in PC ----

uint8_t read_linear(uint32_t lin) {
  if (lin >= kMemorySize) return 0xFF;  // open bus above the HMA
  if (hits_planar_window(lin, 1)) return planar_window_read(lin);
  return memory[lin];
}

void write_linear(uint32_t lin, uint8_t v) {
  if (lin >= kMemorySize) return;
  if (hits_planar_window(lin, 1)) return planar_window_write(lin, v);
  memory[lin] = v;
  if (any_watched && touches_watched(lin, 1)) watch_listener(lin, 1);
}

unsigned access_bytes(unsigned type) {
  switch (type & 0xFF) {
    case X86EMU_MEMIO_16: return 2;
    case X86EMU_MEMIO_32: return 4;
    default: return 1;
  }
}

uint32_t port_read(uint16_t port, unsigned bytes) {
  if (bytes == 1) return port_in(port);
  if (bytes == 2) return port_in16(port);
  uint32_t lo = port_in16(port);
  return lo | uint32_t(port_in16(uint16_t(port + 2))) << 16;
}

void port_write(uint16_t port, uint32_t v, unsigned bytes) {
  if (bytes == 1) return port_out(port, uint8_t(v));
  port_out16(port, uint16_t(v));
  if (bytes == 4) port_out16(uint16_t(port + 2), uint16_t(v >> 16));
}

void stop_with(x86emu_t* emu, std::exception_ptr e) {
  levels[nesting - 1].error = e;
  library->x86emu_stop(emu);
}

unsigned on_memio(x86emu_t* emu, uint32_t addr, uint32_t* val, unsigned type) {
  unsigned bytes = access_bytes(type);
  switch (type & 0xFF00) {
    case X86EMU_MEMIO_R:
    case X86EMU_MEMIO_X:
      if (addr <= kMemorySize - bytes && !hits_planar_window(addr, bytes)) {
        *val = 0;
        std::memcpy(val, memory + addr, bytes);
      } else {
        uint32_t v = 0;
        for (unsigned i = 0; i < bytes; i++) v |= uint32_t(read_linear(addr + i)) << (8 * i);
        *val = v;
      }
      return 0;
    case X86EMU_MEMIO_W:
      if (addr <= kMemorySize - bytes && !hits_planar_window(addr, bytes)) {
        std::memcpy(memory + addr, val, bytes);
        if (any_watched && touches_watched(addr, bytes)) watch_listener(addr, bytes);
      } else {
        for (unsigned i = 0; i < bytes; i++) write_linear(addr + i, uint8_t(*val >> (8 * i)));
      }
      return 0;
    default:
      break;
  }
  try {  // a device may raise; the exception must not cross the library
    if ((type & 0xFF00) == X86EMU_MEMIO_I) *val = port_read(uint16_t(addr), bytes);
    else port_write(uint16_t(addr), *val, bytes);
  } catch (...) {
    stop_with(emu, std::current_exception());
  }
  return 0;
}

// ---- Registers ----

// The registers a service returns (or a run starts with) but the stack;
// the upper halves of the 32-bit registers stay as the code left them.
void set_results(x86emu_t* emu, const Regs& r) {
  auto& x = emu->x86;
  x.R_AX = r.ax;
  x.R_BX = r.bx;
  x.R_CX = r.cx;
  x.R_DX = r.dx;
  x.R_SI = r.si;
  x.R_DI = r.di;
  x.R_BP = r.bp;
  library->x86emu_set_seg_register(emu, x.R_DS_SEL, r.ds);
  library->x86emu_set_seg_register(emu, x.R_ES_SEL, r.es);
  x.R_EFLG = (x.R_EFLG & ~0xFFFFu) | r.flags | 0x0002;
}

void load_registers(x86emu_t* emu, const Regs& r) {
  set_results(emu, r);
  emu->x86.R_ESP = r.sp;
  library->x86emu_set_seg_register(emu, emu->x86.R_SS_SEL, r.ss);
}

void store_registers(const x86emu_t* emu, Regs& r) {
  const auto& x = emu->x86;
  r.ax = x.R_AX;
  r.bx = x.R_BX;
  r.cx = x.R_CX;
  r.dx = x.R_DX;
  r.si = x.R_SI;
  r.di = x.R_DI;
  r.bp = x.R_BP;
  r.sp = x.R_SP;
  r.ds = x.R_DS;
  r.es = x.R_ES;
  r.ss = x.R_SS;
  r.flags = uint16_t(x.R_FLG);
}

void jump(x86emu_t* emu, FarPtr to) {
  library->x86emu_set_seg_register(emu, emu->x86.R_CS_SEL, far_seg(to));
  emu->x86.R_EIP = far_off(to);
}

void push(x86emu_t* emu, uint16_t v) {
  emu->x86.R_SP = uint16_t(emu->x86.R_SP - 2);
  poke16(emu->x86.R_SS, emu->x86.R_SP, v);
}

uint16_t pop(x86emu_t* emu) {
  uint16_t v = peek16(emu->x86.R_SS, emu->x86.R_SP);
  emu->x86.R_SP = uint16_t(emu->x86.R_SP + 2);
  return v;
}

FarPtr here(const x86emu_t* emu) { return far_ptr(emu->x86.R_CS, emu->x86.R_IP); }

// What INT does: flags, CS and IP pushed, IF and TF cleared, CS:IP from the vector.
void enter_handler(x86emu_t* emu, FarPtr handler) {
  push(emu, uint16_t(emu->x86.R_FLG));
  push(emu, emu->x86.R_CS);
  push(emu, emu->x86.R_IP);
  emu->x86.R_EFLG &= ~uint32_t(kFlagInterrupt | kFlagTrap);
  jump(emu, handler);
}

// Runs the service of the stub at `stub` for the running code, with its
// registers; the service's results and flags become the code's.
void serve_for_code(x86emu_t* emu, FarPtr stub) {
  Regs r;
  store_registers(emu, r);
  serve_stub(stub, r);
  set_results(emu, r);
}

const char* fault_name(int n) {
  switch (n) {
    case 0x00: return "divide error";
    case 0x06: return "invalid instruction";
    case 0x07: return "no coprocessor";
    case 0x0C: return "stack fault";
    case 0x0D: return "general protection fault";
    default: return "processor fault";
  }
}

// Processor fault n at the instruction CS:IP points at, which the handler
// returns to.  The stand-in's own vector ends the program.
void deliver_fault(x86emu_t* emu, uint8_t n) {
  FarPtr vector = get_vector(n);
  if (stub_at(vector) >= 0) fault(fault_name(n), here(emu));
  enter_handler(emu, vector);
}

// INT n, INT3, INTO and the processor's faults, delivered through the
// vector table.  A fault restarts at the faulting instruction, as on the
// 286 and later; real mode pushes no error code.
int on_interrupt(x86emu_t* emu, uint8_t n, unsigned type) {
  try {
    FarPtr vector = get_vector(n);
    if (type & (INTR_TYPE_FAULT | INTR_MODE_RESTART)) {  // a divide error comes as "soft" but restarts
      jump(emu, far_ptr(emu->x86.saved_cs, uint16_t(emu->x86.saved_eip)));
      deliver_fault(emu, n);
    } else if (stub_at(vector) >= 0) {
      serve_for_code(emu, vector);
    } else {
      enter_handler(emu, vector);
    }
  } catch (...) {
    stop_with(emu, std::current_exception());
  }
  return 1;  // handled here: the library's own delivery is never used
}

// Execution that reaches the service stubs or the return sentinel stops
// the library's run before the instruction, and the glue takes over.
bool in_stub_area(uint32_t lin) {
  return lin - linear(kBiosSeg, kServiceStubOffset) <= sentinel_linear() - linear(kBiosSeg, kServiceStubOffset);
}
// The instructions the library would carry out with a host division that
// traps the host process: AAM 0, and IDIV of the one dividend whose
// quotient never fits (DX:AX 8000 0000h, EDX:EAX 8000 0000 0000 0000h,
// whatever the divisor).  On the PC each is a divide error.
bool divides_on_host_badly(const x86emu_t* emu) {
  uint16_t cs = emu->x86.R_CS, ip = emu->x86.R_IP;
  bool wide = false;  // an operand-size prefix: 32-bit operands
  for (int n = 0; n < 15; n++, ip++) {
    switch (peek8(cs, ip)) {
      case 0x66: wide = true; continue;
      case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: case 0x67: case 0xF0: case 0xF2: case 0xF3:
        continue;
      case 0xD4: return peek8(cs, uint16_t(ip + 1)) == 0;
      case 0xF7:
        if ((peek8(cs, uint16_t(ip + 1)) >> 3 & 7) != 7) return false;
        return wide ? emu->x86.R_EDX == 0x80000000u && emu->x86.R_EAX == 0
                    : emu->x86.R_DX == 0x8000 && emu->x86.R_AX == 0;
      default: return false;
    }
  }
  return false;
}

int on_code(x86emu_t* emu) {
  uint32_t lin = emu->x86.R_CS_BASE + emu->x86.R_IP;
  return in_stub_area(lin) || is_placed_stub(lin) || divides_on_host_badly(emu);
}

x86emu_t* make_emulator() {
  library = x86emu_library();
  if (!library) {
    std::fprintf(stderr, "qelrun: the processor cannot run machine code: %s\n", x86emu_library_error());
    fault("machine code without the processor library", 0);
  }
  x86emu_t* emu = library->x86emu_new(0, 0);  // no memory of its own, no real I/O
  library->x86emu_set_memio_handler(emu, on_memio);
  library->x86emu_set_intr_handler(emu, on_interrupt);
  library->x86emu_set_code_handler(emu, on_code);
  return emu;
}

// A run at the next nesting level.
class Nested {
 public:
  explicit Nested(const Regs& r) {
    if (nesting == kMaxNesting) fault("machine code nested too deeply", 0);
    Level& level = levels[nesting];
    if (!level.emu) level.emu = make_emulator();
    level.error = nullptr;
    emu_ = level.emu;
    library->x86emu_reset(emu_);
    load_registers(emu_, r);
    nesting++;
  }
  ~Nested() { nesting--; }
  Nested(const Nested&) = delete;
  Nested& operator=(const Nested&) = delete;
  x86emu_t* emu() const { return emu_; }

 private:
  x86emu_t* emu_;
};

// Runs until CS:IP reaches the return sentinel, in slices.  A slice goes
// on across the stubs the code reaches, so that code calling services
// again and again still comes to the host's turn.
void run(x86emu_t* emu) {
  Level& level = levels[nesting - 1];
  emu->max_instr = emu->x86.R_TSC + slice_instructions;
  for (;;) {
    library->x86emu_run(emu, X86EMU_RUN_MAX_INSTR);
    if (level.error) std::rethrow_exception(std::exchange(level.error, nullptr));
    FarPtr at = here(emu);
    if (linear(at) == sentinel_linear()) return;
    if (divides_on_host_badly(emu)) {  // stopped before it: the divide error is delivered here
      emu->x86.R_TSC++;              // and counts, so that a handler that returns to it ends its slice
      deliver_fault(emu, 0);
      continue;
    }
    if (in_stub_area(linear(at)) && stub_at(at) < 0) fault("jump into the BIOS", at);
    if (stub_at(at) >= 0) {  // reached by a far call or jump: served, then IRET
      serve_for_code(emu, at);
      uint16_t service_flags = uint16_t(emu->x86.R_FLG);
      uint16_t ip = pop(emu), cs = pop(emu), flags = pop(emu);
      jump(emu, far_ptr(cs, ip));
      emu->x86.R_EFLG = uint32_t((service_flags & ~0x0700) | (flags & 0x0700) | 0x0002);
      continue;
    }
    bool interrupts = emu->x86.R_FLG & kFlagInterrupt;
    if (emu->x86.mode & _MODE_HALTED) {
      emu->x86.mode &= ~uint32_t(_MODE_HALTED);
      if (!interrupts) fault("HLT with interrupts off", here(emu));
    }
    if (cpu_host_turn) cpu_host_turn(interrupts);
    emu->max_instr = emu->x86.R_TSC + slice_instructions;
  }
}

void push_return_frame(x86emu_t* emu, bool with_flags) {
  if (with_flags) push(emu, uint16_t(emu->x86.R_FLG));
  push(emu, kBiosSeg);
  push(emu, kCpuReturnOffset);
}

}  // namespace

void cpu_call_far(FarPtr entry, Regs& r) {
  Regs in = r;
  in.flags = kFlagsOnEntry;
  Nested level(in);
  push_return_frame(level.emu(), false);
  jump(level.emu(), entry);
  run(level.emu());
  store_registers(level.emu(), r);
}

void cpu_call_interrupt_handler(FarPtr entry, Regs& r) {
  Nested level(r);
  x86emu_t* emu = level.emu();
  push_return_frame(emu, true);
  emu->x86.R_EFLG &= ~uint32_t(kFlagInterrupt | kFlagTrap);
  jump(emu, entry);
  run(emu);
  store_registers(emu, r);
}

void cpu_run_program(FarPtr entry, const Regs& r) {
  Nested level(r);
  jump(level.emu(), entry);
  run(level.emu());
}

void cpu_hardware_interrupt(int n) {
  Regs r;
  if (nesting > 0) {
    const auto& x = levels[nesting - 1].emu->x86;
    r.ss = x.R_SS;
    r.sp = x.R_SP;
  } else if (cpu_machine_stack) {
    FarPtr stack = cpu_machine_stack();
    r.ss = far_seg(stack);
    r.sp = far_off(stack);
  }
  r.flags = kFlagsOnEntry;
  call_interrupt(n, r);
}

void cpu_set_slice(uint32_t instructions) { slice_instructions = instructions ? instructions : 1; }

}  // namespace qel
