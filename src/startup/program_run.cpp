// Linking the loaded program and running it.
#include "machine/data_chain.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/fused_code.h"
#include "startup/clear_variables.h"
#include "startup/diagnostics.h"
#include "startup/link_module.h"
#include "startup/modules.h"
#include "startup/start_up.h"
#include "startup/symbol_tables.h"
#include "system/channels.h"

namespace qel {

int link_program(LinkResult* failure) {
  if (!link_scratch_seg) raise(kErrOutOfMemory);
  // Sizing comes before the clearing because clear_table goes by seg and current_count, which this
  // call brings up to date.
  size_symbol_tables();
  empty_data_chain();
  clear_table(TABLE_M);
  clear_table(TABLE_T);
  clear_table(TABLE_U);
  clear_table(TABLE_V);
  Module m = first_module();
  for (int n = 0; m && n < kMaxModules; m = m.next(), n++) {
    if (m.code_length() == 0) continue;
    unfuse_code(m.code_seg());  // (a relink starts from the plain words)
    // The end opcode goes into the word just past the code, so the module's block needs room for
    // two bytes beyond code_length.
    poke16(m.code_seg(), m.code_length(), executable_word(Op::OP_END));
    LinkResult r = link_module(m.code_seg(), m.code_length());
    if (r.code) {
      r.module = module_number(m.code_seg());
      if (failure) *failure = r;
      return r.code;
    }
    // Fusing waits until the module has linked; on a link error the loop has already returned,
    // with this module unfused and the later ones not visited.
    fuse_code(m.code_seg(), m.code_length());
  }
  return 0;
}

int link_and_run() {
  LinkResult failure;
  if (int result = link_program(&failure)) {
    report_link_failure(failure);  // the program is not run: say why, since nothing else would
    return result;
  }
  clear_variables();
  Module main = first_module();
  if (main.code_length()) run_program(main.code_seg(), 0);
  close_all_channels();
  return 0;
}

}  // namespace qel
