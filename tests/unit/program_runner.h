// Runs a program given as assembly source in a qelrun process (headless)
// and gives back what it printed and its exit code, so that tests can hold
// many small programs as a table of cases.
#pragma once

#include <string>

namespace qel::test {

struct ProgramResult {
  std::string output;  // standard output
  int exit_code = -1;
};

// Fails the current test (and gives exit code -1) if the source does not
// assemble or qelrun cannot be started.
ProgramResult run_program_source(const std::string& source);

}  // namespace qel::test
