// Load and execute (interrupt 21h, 4B00h) on the stand-in DOS, and the
// switch character (37h).  It never starts a host process; it runs three
// kinds of program, each inside this process, on this PC:
//  - the command interpreter built into the stand-in (COMSPEC's path);
//  - program files of this system (a name ending in .QEL, or the run
//    time's own name, QELRUN, with a tail that names one), run by the run
//    time in the same process while the parent waits;
//  - .COM and .EXE images from a mapped drive, on the processor
//    (pc/dos_exec.h).
// Anything else fails as DOS fails it: 2 for a missing file, 11 for a file
// of no format DOS runs.  Each child has a PSP of its own; what it
// allocates, and the handles it leaves open, are given back when it ends.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// What a child program of this system, or the interpreter, starts with.
struct ChildProgram {
  std::string dos_path;   // the program file's full DOS path (C:\GAMES\RUN.QEL)
  std::string host_path;  // the same file on the host (empty for the interpreter)
  std::string tail;       // the command tail's text, at most 126 characters
  uint16_t psp = 0;       // the child's PSP, current while it runs
};

// The word 4Dh reports: termination type (0 a normal end, 1 Ctrl-C, 2 a
// critical error, 3 resident) times 256 plus the exit code.
inline uint16_t exit_word(int type, int code) { return uint16_t(type << 8 | (code & 0xFF)); }

// The run time sets how a program file of this system runs as a child.
using QelProgramRunner = uint16_t (*)(const ChildProgram& child);
void set_qel_program_runner(QelProgramRunner runner);

// Registers 37h and 4Bh with interrupt 21h (after pc/dos_exec.h's functions).
void load_and_execute_init();

}  // namespace qel
