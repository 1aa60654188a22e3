// The stand-in PC's processor: machine code a program installs or calls
// runs in an x86 real-mode emulator (libx86emu) over the emulated memory.
// Every memory access goes through the accessors of pc/memory.h (so the
// planar window works and nothing outside the 1 MB + 64 KB is reached), every
// port access to pc/ports.h, and every interrupt through the vector table:
// a vector that still points at a service stub runs its C++ service, any
// other runs in the emulator.  The emulator never touches a real port.
//
// Code runs in slices; between slices the host gets its turn (cpu_host_turn)
// so that ticks, keys and host signals are delivered.  A run may nest: a
// service called from machine code can run machine code again (a tick
// handler, a child program), on the stack of the code it interrupted.
#pragma once

#include <cstdint>

#include "pc/interrupts.h"

namespace qel {

// Far-calls the routine at `entry` with the registers of r (SS:SP the stack
// to use; the flags on entry are 0202h) and returns when it returns with a
// far return; r then holds the registers and flags it returned with.
void cpu_call_far(FarPtr entry, Regs& r);

// Runs the interrupt handler at `entry` as INT would (flags, CS and IP
// pushed, IF and TF cleared) and returns when it returns with IRET.
void cpu_call_interrupt_handler(FarPtr entry, Regs& r);

// Starts a program at `entry` with the registers of r (all of them: the
// program's own stack and flags).  A program ends by a DOS call, which
// throws (pc/dos_exec.h); this returns only if it jumps to the address
// the calls above return to.
void cpu_run_program(FarPtr entry, const Regs& r);

// Raises interrupt n from outside the program (a tick, a break): on the
// stack of the machine code that is running, if any, or else on the
// machine's own free processor stack (cpu_machine_stack).
void cpu_hardware_interrupt(int n);
// Set by the machine: the segment and top of its free processor stack.
extern FarPtr (*cpu_machine_stack)();

// The host's turn between slices; interrupts_enabled tells whether the
// running code has IF set (ticks and keys only then).  Set by the layer
// above (the host's polling); null: no turn.
extern void (*cpu_host_turn)(bool interrupts_enabled);

// A processor fault (divide error, invalid instruction, general protection,
// HLT with interrupts off) whose vector is still the stand-in's default,
// or machine code nested too deeply: the run ends, as the system's own
// handler ends a program.  Set by the layer above; it must not return.
extern void (*cpu_fault_handler)(const char* what, FarPtr where);
// Thrown for such a fault when no handler is set.
struct CpuFault {
  const char* what;
  FarPtr where;
};

// Instructions per slice (tests make it small).
void cpu_set_slice(uint32_t instructions);

}  // namespace qel
