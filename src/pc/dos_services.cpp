/*
 * Dispatches interrupt 21h through a table indexed by AH, which dos_services_init fills and other
 * modules extend with set_dos_function. Handlers take their arguments from the registers and
 * answer in them; the memory functions turn the allocator's results into the carry flag, with the
 * error code in AX.
 */
#include "pc/dos_services.h"

#include "pc/dos_exec.h"
#include "pc/dos_files.h"
#include "pc/dos_memory.h"
#include "pc/load_and_execute.h"

namespace qel {

namespace {

Service functions[256];

void int21(Regs& r) {
  if (Service f = functions[r.ah()]) {
    f(r);
  } else {
    r.ax = 1;
    r.set_carry(true);
  }
}

void dos_error(Regs& r, uint16_t code) {
  r.ax = code;
  r.set_carry(true);
}

void fn_version(Regs& r) {
  r.ax = 0x0006;  // 6.0
  r.bx = 0;
  r.cx = 0;
}

void fn_allocate(Regs& r) {
  uint16_t error = 0, largest = 0;
  uint16_t seg = dos_allocate(r.bx, &error, &largest);
  if (seg) {
    r.ax = seg;
    r.set_carry(false);
  } else {
    // On failure BX tells the program how much it could have had, so it can ask again for that.
    r.bx = largest;
    dos_error(r, error);
  }
}

void fn_release(Regs& r) {
  uint16_t error = 0;
  if (dos_release(r.es, &error)) r.set_carry(false);
  else dos_error(r, error);
}

void fn_resize(Regs& r) {
  uint16_t error = 0, largest = 0;
  if (dos_resize(r.es, r.bx, &error, &largest)) {
    r.set_carry(false);
  } else {
    r.bx = largest;
    dos_error(r, error);
  }
}

// 25h, 35h: the vector of interrupt AL.
void fn_set_vector(Regs& r) { set_vector(r.al(), far_ptr(r.ds, r.dx)); }
void fn_get_vector(Regs& r) {
  FarPtr v = get_vector(r.al());
  r.es = far_seg(v);
  r.bx = far_off(v);
}

}  // namespace

void set_dos_function(uint8_t ah, Service s) { functions[ah] = s; }

void dos_services_init() {
  // Clearing comes first: a function registered before this call is lost, and a later registration
  // for the same number replaces the earlier one.
  for (auto& f : functions) f = nullptr;
  set_dos_function(0x25, fn_set_vector);
  set_dos_function(0x30, fn_version);
  set_dos_function(0x35, fn_get_vector);
  set_dos_function(0x48, fn_allocate);
  set_dos_function(0x49, fn_release);
  set_dos_function(0x4A, fn_resize);
  dos_file_services_init();
  dos_exec_init();
  load_and_execute_init();
  set_service(0x21, int21);
}

}  // namespace qel
