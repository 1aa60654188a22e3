// The command interpreter built into the stand-in: what COMSPEC names
// (Z:\COMMAND.COM), run by load and execute inside this process.  With
// the tail "/C COMMAND" it carries out one command line and ends; with an
// empty tail it prompts for lines until EXIT.  It reaches the files of the
// mapped drives through DOS only and never starts a host process.
//
// Commands: DIR (wildcards, /W), COPY (wildcards, "+" to join files, /A
// and /B), DEL and ERASE, REN and RENAME, TYPE, MD and MKDIR, CD and CHDIR,
// RD and RMDIR, ECHO, CLS, VER, SET, REM, EXIT, "D:" to change drives, and
// any other name as a program (.COM, .EXE, .QEL, in the current directory
// and then along PATH) run through load and execute.  Output to standard
// output can go to a file with ">" or ">>".  An unknown command prints
// "Bad command or file name" and ends with status 1.
#pragma once

#include <cstdint>

#include "pc/load_and_execute.h"

namespace qel {

// Runs the interpreter as the child `child`; the word 4Dh reports.
uint16_t run_command_interpreter(const ChildProgram& child);

}  // namespace qel
