#include "machine/statement_hook.h"

#include <cstdio>
#include <cstdlib>

#include "machine/control_stack.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/hooks.h"
#include "machine/machine.h"
#include "machine/procedures.h"
#include "machine/run_time_state.h"
#include "startup/modules.h"
#include "values/string_heap.h"

namespace qel {

namespace {

enum class HookKind { none, procedure, channel };
HookKind hook_kind = HookKind::none;
int hook_channel;                           // channel form: 0-99, or -1 for the screen
uint16_t hooked_seg, hooked_offset;         // where the procedure hook was called
KEPT_WITH_THE_RUN(hook_kind);
KEPT_WITH_THE_RUN(hook_channel);
KEPT_WITH_THE_RUN(hooked_seg);
KEPT_WITH_THE_RUN(hooked_offset);

std::FILE* trace_file;
bool trace_checked;

void set_hook_bit() { pending_events = uint8_t(pending_events | EV_STATEMENT_HOOK); }
void clear_hook_bit() { pending_events = uint8_t(pending_events & ~EV_STATEMENT_HOOK); }

}  // namespace

std::string position_text(uint16_t seg, uint16_t offset) {
  if (seg == 0) return "";
  return "module " + std::to_string(module_number(seg)) + " offset " + std::to_string(uint16_t(offset - 2));
}

// ---- QEL_TRACE ----
void start_statement_trace() {
  if (!trace_checked) {
    trace_checked = true;
    const char* name = std::getenv("QEL_TRACE");
    if (name && *name && !(trace_file = std::fopen(name, "w")))
      std::fprintf(stderr, "qelrun: cannot write the trace file %s\n", name);
  }
  if (trace_file) pending_events = uint8_t(pending_events | EV_TRACE);
}

// The statement that starts at the marker just before current_statement;
// the module of the code block last seen is remembered.
uint16_t last_seg;
int last_module;
KEPT_WITH_THE_RUN(last_seg);
KEPT_WITH_THE_RUN(last_module);

void write_statement_trace() {
  if (M.code_seg != last_seg) {
    last_seg = M.code_seg;
    last_module = module_number(M.code_seg);
  }
  std::fprintf(trace_file, "module %d offset %u\n", last_module, unsigned(uint16_t(M.current_statement - 2)));
}

// ---- the hook ----
void clear_statement_hook() {
  hook_kind = HookKind::none;
  errors.handler[kSlotStatementHook] = 0;
  clear_hook_bit();
}

void run_statement_hook() {
  if (hook_kind == HookKind::procedure) {
    // A frame back to the statement, then the hook procedure's own frame
    // back to the built-in sequence that re-arms the hook and returns.
    hooked_seg = M.code_seg;
    hooked_offset = M.ip;
    push_return_frame(M.code_seg, M.ip);
    clear_hook_bit();
    FarPtr back = builtin_code(kBuiltinResumeHook);
    enter_procedure(errors.handler[kSlotStatementHook], 0, far_seg(back), far_off(back));
  } else if (hook_kind == HookKind::channel) {
    // File channels are all closed until they exist, so only the screen is traced to.
    if (hook_channel >= 0) return;
    std::string line = position_text(M.code_seg, M.current_statement) + "\r\n";
    if (run_time_hooks.print_to_screen)
      run_time_hooks.print_to_screen(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  } else {
    clear_hook_bit();  // turned off inside the hook procedure
  }
}

void op_resume_hook() {
  set_hook_bit();
  hooked_seg = 0;
}

void op_hook_proc() {
  FarPtr proc = pop_far();
  if (far_seg(proc) == 0) return clear_statement_hook();
  errors.handler[kSlotStatementHook] = proc;
  hook_kind = HookKind::procedure;
  set_hook_bit();
}

void op_hook_channel() {
  int32_t n = pop_int();
  if (n >= 100) return clear_statement_hook();
  errors.handler[kSlotStatementHook] = 0;
  hook_kind = HookKind::channel;
  hook_channel = n < 0 ? -1 : n;
  set_hook_bit();
}

void op_hook_off() { clear_statement_hook(); }

void op_position_text() { push_far(new_temp_string(position_text(hooked_seg, hooked_offset))); }

}  // namespace qel
