// The program segment prefix DOS builds for the run-time system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

constexpr uint16_t kPspTopOfMemory = 0x02;  // word: first segment beyond the program
constexpr uint16_t kPspEnvironment = 0x2C;  // word: environment segment
constexpr uint16_t kPspTailLength = 0x80;   // byte
constexpr uint16_t kPspTail = 0x81;         // up to 127 bytes, ended by CR
constexpr int kPspTailMax = 126;

// Builds the PSP at segment psp.  The command tail is made as DOS makes it
// from what followed the program name on the command line: each argument
// preceded by a blank, cut to 126 characters, then CR.
void psp_init(uint16_t psp, const std::vector<std::string>& args);

}  // namespace qel
