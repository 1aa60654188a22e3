/*
 * Runs the run time's own loading and link pass over the assembled bytes and turns a refusal into
 * a StructureProblem. The machine memory, the empty symbol tables and the link scratch segment are
 * set up before install_program and link_program run.
 */
#include "structure_check.h"

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "pc/dos_memory.h"
#include "pc/pc_boot.h"
#include "startup/link_module.h"
#include "startup/program_image.h"
#include "startup/start_up.h"
#include "startup/symbol_tables.h"

namespace qel {

bool check_structure(const QelFile& file, StructureProblem* problem) {
  ProgramImage image = parse_program(write_qel(file));
  if (image.status != ImageStatus::ok) return true;
  pc_boot({});
  dos_fail_allocation(0);  // QEL_FAIL_ALLOC is for runs, not for the assembler
  clear_symbol_table_descriptors();
  link_scratch_seg = far_alloc(kLinkScratchSize);
  LinkResult failure;
  try {
    install_program(image);
    // A refusal by the link pass comes back as a nonzero result with details in failure; loading
    // trouble arrives as a RunError, which has no place in the code, so module and position stay
    // 0.
    if (link_program(&failure) == 0) return true;
  } catch (const RunError& e) {
    *problem = StructureProblem{e.code, 0, 0,
                                e.code == kErrProcTooBig ? "a symbol table or a module is too large to be loaded (error 122)"
                                                         : "the program does not fit in memory (error -8)"};
    return false;
  }
  *problem = StructureProblem{failure.code, failure.module, failure.position,
                              "link error " + std::to_string(failure.code) + ": " + link_error_text(failure.code)};
  return false;
}

}  // namespace qel
