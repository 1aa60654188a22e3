// Program segment prefixes: the one DOS builds for the run-time system,
// and those load and execute builds for its children.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
// preceded by a blank, cut to 126 characters, then CR; the two default
// FCBs from its first two arguments.
void psp_init(uint16_t psp, const std::vector<std::string>& args);

// The drive and name fields of the FCBs at seg:first and seg:second, as the
// command interpreter fills them for a program it starts: the first and the
// second argument of the command tail (arguments are parted by blanks,
// tabs, commas, semicolons and equals signs), each parsed as a file name
// (dos_names.h: parse_fcb_name).  An argument that is no file name (a
// switch such as /X) or is missing leaves drive 0 and blank fields.
void fill_default_fcbs(uint16_t seg, uint16_t first, uint16_t second, std::string_view tail);

}  // namespace qel
