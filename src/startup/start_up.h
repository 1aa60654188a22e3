// The run time's outer shell: process start, loading the program file,
// linking and running it, and the end of the process.
#pragma once

#include <string>

#include "machine/errors.h"  // exit_runtime, ProcessExit
#include "machine/hooks.h"

namespace qel {

// Thrown by OP_SYSTEM to go back to exit_point.
struct BackToExitPoint {};

// Thrown by OP_RESTART (after relinking) to run the loaded program again
// from the start, with the machine and host stacks unwound first.
struct RestartProgram {};

// The process entry: runs the program the command line names with the
// host's hooks installed (none: no host, as in tests); returns the process
// exit code.
int start_up(int argc, char** argv, const HostHooks& host = {});

// The run time itself, which a child program of this system runs too: its
// start (the steps of the process start that are not the host's or the
// PC's), then exit_point and error_point around load_or_report until the
// run ends.  Loads `program` first (none when empty); returns the exit code.
int run_time_main(const std::string& program);

// First call: loads the program run_time_main was given (returning only
// through exit_runtime).  Later calls report the last run's error, if any,
// and end the process.
void load_or_report();

// Applies a default extension (".QEL") to a program name: a name without
// extension gets it; ".DIZ" becomes it; ".LST" becomes it with "A" as last
// letter; an extension beginning with the same two letters stays.
std::string default_extension(const std::string& name, const char* extension);

// Why load_program_file returned.
enum LoadFailure { kLoadNone = 0, kLoadCannotOpen = 1, kLoadBadHeader = 2, kLoadBadCode = 3 };

struct ProgramImage;
// Reads and checks the file named in program_name (".QEL" applied)
// without touching the running program; kLoadNone when it can be loaded.
LoadFailure read_program_image(ProgramImage* image);

// Loads the file named in program_name (".QEL" applied), links and runs it
// and ends the process; returns only if the file could not be opened, has
// a wrong header or bad code (before anything of the running program is
// released).
LoadFailure load_program_file();

// Releases the loaded program: variables, symbol-table sizes, modules.
void release_program();

struct LinkResult;
// Sizes the tables, clears M, T, U, V and the DATA chain, links every
// module; 0 or the first link error (with its place in *failure).
int link_program(LinkResult* failure = nullptr);

// Links and, if that succeeded, runs the main module; 0 or the link error.
int link_and_run();

// The program file name as given (or as OP_RUN_FILE set it).
extern std::string program_name;
// The value of "TEMP", or empty when it is not set.
extern std::string temp_directory;

}  // namespace qel
