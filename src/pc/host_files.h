// Whole files read from the host by the name the user gave: the program
// file of the command line.  (The program's own files go through DOS.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// Reads a program file, or its first `limit` bytes, into memory.  DOS and
// host separators both work in the name; a name whose case does not match
// on the host is found case-insensitively in its directory.  On failure
// *error (when given) is the reason, an errno value.
bool read_program_file(const std::string& name, std::vector<uint8_t>* out, size_t limit = SIZE_MAX,
                       int* error = nullptr);

}  // namespace qel
