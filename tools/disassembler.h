// The disassembler: a program file structure in, assembler source out, such
// that assembling the text gives the same file byte for byte.
#pragma once

#include <string>

#include "qel_file.h"

namespace qel {

// With offsets, each code line ends in a comment giving its byte offset.
std::string disassemble(const QelFile& f, bool offsets = false);

}  // namespace qel
