// DOS environment blocks: "NAME=value" texts each ended by a zero, a
// second zero, then the DOS 3 trailer (the word 1 and the program's DOS
// path).  The run time's block is made at boot from a short list, never
// from the whole host environment, so no other host variable reaches
// emulated memory: COMSPEC, the command interpreter built into the
// stand-in, and TEMP when the host's names a directory on a mapped drive
// (as its DOS path).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// Where COMSPEC points: the command interpreter the stand-in carries.
constexpr const char* kCommandInterpreterPath = "Z:\\COMMAND.COM";

// The run time's block, in a DOS block of its own; 0 when memory is lacking.
uint16_t make_run_time_environment(const std::string& program_dos_path);
// A child's copy of the block at `from` (0: an empty block), with the
// child's program path in its trailer; 0 when memory is lacking.
uint16_t copy_environment(uint16_t from, const std::string& program_dos_path);
// The value of NAME in the block at seg; false when it is not there.
bool environment_value(uint16_t seg, const std::string& name, std::string* value);
// Every NAME=value text of the block at seg.
std::vector<std::string> environment_variables(uint16_t seg);
// Sets NAME to value (an empty value removes it) in the block at seg, in
// place; false when the block has no room for it.
bool set_environment_value(uint16_t seg, const std::string& name, const std::string& value);

}  // namespace qel
