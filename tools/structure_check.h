// The assembler's check of a program's block structure (IF/ENDIF, loops,
// FOR/NEXT, SELECT CASE, procedures, labels): the run time's own link pass
// run over the assembled file, as qelrun runs it before every run.
#pragma once

#include <cstdint>
#include <string>

#include "qel_file.h"

namespace qel {

struct StructureProblem {
  int code = 0;           // the link error code, 0 if none
  int module = 0;         // 1 for the first module
  uint16_t position = 0;  // byte offset in the module's code
  std::string message;    // "link error 2: IF without ENDIF, ...", or why the program cannot be loaded
};

// False with the first problem when the link pass refuses the program.
// A file the loader would refuse (raw words that are no opcode, ...) is
// left to qelrun and passes.
bool check_structure(const QelFile& file, StructureProblem* problem);

}  // namespace qel
