// Programs of the stand-in DOS: the current PSP (50h, 51h, 62h), load and
// execute of .COM and .EXE images (4B00h), which run on the processor of
// pc/cpu.h with a PSP and environment of their own in memory from the DOS
// allocator, their ends (interrupts 20h and 27h, functions 00h, 31h and
// 4Ch) and the exit status a parent reads with 4Dh.  Nothing runs on the
// host: an image is read through the DOS file layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pc/memory.h"

namespace qel {

void dos_exec_init();

// The PSP of the program that is running (the run time's own at start).
uint16_t dos_current_psp();

// Loads and runs the .COM or .EXE image named by the ASCIIZ DOS path at
// `name`, with the command tail at `tail` (length byte, text, CR), the
// environment at segment `env` (0: a copy of the current program's) and
// the two FCBs (0: unnamed ones).  Returns 0 and the child's termination
// (type * 256 + exit code, as 4Dh reports it) in *status, or the DOS error
// code that kept it from running: 2 or 3 for a missing file, 8 for too
// little memory, 11 for a file that is not such an image.
uint16_t exec_dos_image(FarPtr name, FarPtr tail, uint16_t env, FarPtr fcb1, FarPtr fcb2, uint16_t* status);

// Whether a DOS path names an image exec_dos_image runs (.COM or .EXE).
bool is_dos_image_name(const std::string& path);

// Runs `run` as a child program inside this process (the command
// interpreter, or a program file of this system when `run_time`): with a
// PSP of its own, current while it runs, a copy of the environment (`env`,
// or the current program's when 0), the tail and the FCBs; what it took and
// left open is given back when it ends.  Returns 0 and the word `run`
// gives in *status, or the DOS error that kept it from starting.
uint16_t exec_in_process(const std::string& dos_path, FarPtr tail, uint16_t env, FarPtr fcb1, FarPtr fcb2,
                         bool run_time, const std::function<uint16_t()>& run, uint16_t* status);
// What 4Dh reports next.
void dos_exec_set_status(uint16_t status);

// A program's end (type * 256 + exit code), thrown by its terminate call
// and caught where it was started.
struct ProgramEnd {
  uint16_t status;
};

// The end of the run time itself (a terminate call or processor fault
// while its own PSP is current): set by the start-up code, does not return.
extern void (*dos_exit_hook)(int code);

}  // namespace qel
