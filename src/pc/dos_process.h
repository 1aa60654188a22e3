// Processes on the stand-in DOS: the current PSP (50h, 51h, 62h), load and
// execute (4B00h), the child's exit status (4Dh) and the switch character
// (37h).  Load and execute never starts a host process.  It runs three
// kinds of program, each inside this process, on this PC:
//  - the command interpreter built into the stand-in (COMSPEC's path);
//  - program files of this system (a name ending in .QEL, or the run
//    time's own name, QELRUN, with a tail that names one), run by the run
//    time in the same process while the parent waits;
//  - .COM and .EXE images from a mapped drive, in the x86 emulator.
// Anything else fails as DOS fails it: 2 for a missing file, 11 for a file
// of no format DOS runs.  The child has a PSP of its own (its tail, its
// copy of the environment, the two FCBs); what it allocates, and the
// handles it leaves open, are given back when it ends.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// What a child program is started with.
struct ChildProgram {
  std::string dos_path;   // the program file's full DOS path (C:\GAMES\RUN.QEL)
  std::string host_path;  // the same file on the host (empty for the interpreter)
  std::string tail;       // the command tail's text, at most 126 characters
  uint16_t psp = 0;       // the child's PSP, tail and environment filled in
};

// The word 4Dh reports: termination type (0 a normal end, 1 Ctrl-C, 2 a
// critical error, 3 resident) times 256 plus the exit code.
inline uint16_t exit_word(int type, int code) { return uint16_t(type << 8 | (code & 0xFF)); }

// The run time sets how a program file of this system runs as a child.
using QelProgramRunner = uint16_t (*)(const ChildProgram& child);
void set_qel_program_runner(QelProgramRunner runner);

// Runs a .COM or .EXE image: 0 with *exit set, or the DOS error code that
// 4B00h returns.  There is no x86 emulator yet, so every image fails as
// one DOS cannot run (11, invalid format).
uint16_t run_dos_image(const ChildProgram& child, uint16_t* exit);

// The process running now; the run time's PSP at boot.
uint16_t dos_current_psp();

// Registers 37h, 4Bh, 4Dh, 50h, 51h and 62h with interrupt 21h and makes
// the run time's PSP the current process.
void dos_process_services_init();

}  // namespace qel
