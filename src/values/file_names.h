// File names from string values, handed to DOS as ASCIIZ names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/data_segment.h"
#include "pc/memory.h"

namespace qel {

// Copies at most `max` characters of the string value to kDataSeg:at with a
// terminating zero (DOS reads the name up to its first zero) and releases
// the string if it is a temporary.  Returns the name's address.
FarPtr dos_name_arg(FarPtr owner, uint16_t at = kDsLineBuffer, size_t max = kLineBufferSize - 1);

}  // namespace qel
