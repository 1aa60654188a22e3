// Program segment prefixes: the one DOS builds for the run-time system,
// and those load and execute builds for its children.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

constexpr uint16_t kPspTopOfMemory = 0x02;  // word: first segment beyond the program
constexpr uint16_t kPspParent = 0x16;       // word: the parent's PSP
constexpr uint16_t kPspEnvironment = 0x2C;  // word: environment segment
constexpr uint16_t kPspFcb1 = 0x5C;         // the two default FCBs
constexpr uint16_t kPspFcb2 = 0x6C;
constexpr uint16_t kPspTailLength = 0x80;   // byte
constexpr uint16_t kPspTail = 0x81;         // up to 127 bytes, ended by CR
constexpr int kPspTailMax = 126;

// Builds the PSP at segment psp.  The command tail is made as DOS makes it
// from what followed the program name on the command line: each argument
// preceded by a blank, cut to 126 characters, then CR.
void psp_init(uint16_t psp, const std::vector<std::string>& args);

}  // namespace qel
