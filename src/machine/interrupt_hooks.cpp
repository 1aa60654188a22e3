/*
 * Points three interrupt vectors at the run time's own routines and later puts the previous ones
 * back. The timer hook also passes each tick on through its saved vector.
 */
#include "machine/interrupt_hooks.h"

#include "machine/events.h"
#include "machine/run_time_state.h"
#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"

namespace qel {

namespace {

FarPtr saved_break, saved_timer, saved_critical;
bool installed;
KEPT_WITH_THE_RUN(saved_break);
KEPT_WITH_THE_RUN(saved_timer);
KEPT_WITH_THE_RUN(saved_critical);
KEPT_WITH_THE_RUN(installed);

void break_hook(Regs&) { request_break(); }

// Left Shift + Ctrl + Alt held together requests a break, then the tick
// goes on to the previous handler.
void timer_hook(Regs& r) {
  // Bits 1 to 3 must all be set and the others are ignored: 4Eh matches, 0Ch does not.
  if ((peek8(kBiosDataSeg, kBdaKeyboardFlags) & 0x0E) == 0x0E) request_break();
  call_service_at(saved_timer, r);
}

void critical_error_hook(Regs& r) { r.set_al(3); }  // fail the call

}  // namespace

// Needs a restore before it runs again: otherwise it would save its own stubs, and the timer hook
// would call itself.
void install_interrupt_hooks() {
  saved_break = get_vector(0x1B);
  saved_timer = get_vector(0x1C);
  saved_critical = get_vector(0x24);
  set_service(kStubBreakHook, break_hook);
  set_service(kStubTimerHook, timer_hook);
  set_service(kStubCriticalErrorHook, critical_error_hook);
  set_vector(0x1B, stub_address(kStubBreakHook));
  set_vector(0x1C, stub_address(kStubTimerHook));
  set_vector(0x24, stub_address(kStubCriticalErrorHook));
  installed = true;
}

void restore_interrupt_hooks() {
  // Without an install the saved vectors hold nothing to put back.
  if (!installed) return;
  set_vector(0x1B, saved_break);
  set_vector(0x1C, saved_timer);
  set_vector(0x24, saved_critical);
  installed = false;
}

}  // namespace qel
