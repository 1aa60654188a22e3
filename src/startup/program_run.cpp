// Linking the loaded program and running it.
#include "machine/dispatch.h"
#include "startup/link_module.h"
#include "startup/modules.h"
#include "startup/start_up.h"
#include "startup/symbol_tables.h"
#include "system/channels.h"
#include "values/variables.h"

namespace qel {

int link_program() {
  size_symbol_tables();
  // The DATA chain is emptied here once DATA statements are linked.
  clear_table(TABLE_M);
  clear_table(TABLE_T);
  clear_table(TABLE_U);
  clear_table(TABLE_V);
  for (Module m = first_module(); m; m = m.next()) {
    if (m.code_length() == 0) continue;
    poke16(m.code_seg(), m.code_length(), executable_word(Op::OP_END));
    if (int result = link_module(m.code_seg())) return result;
  }
  return 0;
}

int link_and_run() {
  if (int result = link_program()) return result;
  clear_variables();
  Module main = first_module();
  if (main.code_length()) run_program(main.code_seg(), 0);
  close_all_channels();
  return 0;
}

}  // namespace qel
