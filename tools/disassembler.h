// The disassembler: a program file structure in, assembler source out, such
// that assembling the text gives the same file byte for byte.
#pragma once

#include <string>

#include "qel_file.h"

namespace qel {

std::string disassemble(const QelFile& f);

}  // namespace qel
