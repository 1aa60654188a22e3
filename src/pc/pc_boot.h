// Powers on the stand-in PC: clears memory, fills the BIOS data area and the
// vectors, sets up DOS's memory arena and loads the run time's image (its
// PSP and data segment) at the bottom of it.
#pragma once

#include <string>
#include <vector>

namespace qel {

// `program` is the host path of the program file run, for the environment
// block's trailer (its DOS path when a mapped drive holds it).
void pc_boot(const std::vector<std::string>& command_tail_args, const std::string& program = "");

}  // namespace qel
