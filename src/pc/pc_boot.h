// Powers on the stand-in PC: clears memory, fills the BIOS data area and the
// vectors, sets up DOS's memory arena and loads the run time's image (its
// PSP and data segment) at the bottom of it.
#pragma once

#include <string>
#include <vector>

namespace qel {

void pc_boot(const std::vector<std::string>& command_tail_args);

}  // namespace qel
