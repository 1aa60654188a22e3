// The item store's opcodes, and its start and end with the process.  Each
// opcode takes its operands off the stack and goes to the mode the swap
// base name selects: expanded memory or swap files.
#include <cstring>
#include <string>

#include "ems/item_data.h"
#include "ems/item_store.h"
#include "ems/store.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "pc/ems_manager.h"
#include "values/file_names.h"
#include "values/string_heap.h"

namespace qel {

Store store;
KEPT_WITH_THE_RUN(store);

namespace {

// A string operand: at most `max` of its characters.
std::string pop_text(size_t max) {
  FarPtr owner = pop_far();
  std::string text(StringBytes(owner).view().substr(0, max));
  ReleaseTemp(owner);
  return text;
}

// The item operand under the type: a rectangle (pushing) or a place
// (restoring) for an image, one slot for everything else.
ItemOperand pop_item(int type, bool pushing) {
  ItemOperand item;
  item.type = type;
  if (type != kItemImage) {
    item.slot = pop_bits();
  } else if (pushing) {
    item.y2 = pop_int();
    item.x2 = pop_int();
    item.y1 = pop_int();
    item.x1 = pop_int();
  } else {
    item.y1 = pop_int();
    item.x1 = pop_int();
  }
  return item;
}

ItemOperand pop_typed_item(bool pushing) {
  int type = pop_int();
  return pop_item(type, pushing);
}

}  // namespace

// 670: item, type, name → ; a new item on top.
void op_store_push() {
  std::string name = pop_text(kItemNameMax);
  ItemOperand item = pop_typed_item(true);
  if (file_mode()) file_push(item, name);
  else ems_push(item, name);
}

// 676: item, type → ; the top item restored into the operand and removed.
void op_store_pop() {
  ItemOperand item = pop_typed_item(false);
  if (file_mode()) file_pop(item);
  else ems_pop(item);
}

// 671: item, type, k → ; item k (from the bottom, or from the top when
// k <= 0: 0 the top, -1 the one below) restored; it stays.
void op_store_read() {
  int32_t k = pop_int();
  ItemOperand item = pop_typed_item(false);
  int32_t number = k > 0 ? k : store.state.item_count + k;
  if (file_mode()) file_read(item, number);
  else ems_read(item, number);
}

// 672: item, type, name → ; the item of that name restored; it stays.
void op_store_find() {
  std::string name = pop_text(kItemNameMax);
  ItemOperand item = pop_typed_item(false);
  if (file_mode()) file_find(item, name);
  else ems_find(item, name);
}

// 673: n → ; the top n items go (all there are, if fewer).
void op_store_drop() {
  int32_t n = pop_int();
  if (n <= 0) return;
  if (file_mode()) file_drop(uint32_t(n));
  else ems_drop(uint32_t(n));
}

// 674: → pages of expanded memory nobody has allocated; 0 without a manager.
void op_ems_free_pages() {
  int32_t pages = 0;
  if (store.manager_present) {
    Regs r;
    r.ax = 0x4200;
    if (ems_call(r) != 0) raise(kErrEmsAccess);
    pages = r.bx;
  }
  push_int(pages);
}

// 675: name → ; the swap base name (at most 63 characters; empty: back to
// expanded memory).  A failure leaves the mode as it was.
void op_store_file_mode() {
  std::string name = pop_text(kSwapBaseMax);
  name.resize(std::strlen(name.c_str()));
  std::string before = store.state.swap_base;
  store.state.swap_base = name;
  if (name.empty()) return;
  try {
    file_mode_started();
  } catch (const RunError&) {
    store.state.swap_base = before;
    throw;
  }
}

// 677: name → ; the state file, and the store kept for a later run.
void op_store_save_state() {
  FarPtr owner = pop_far();
  std::string text(StringBytes(owner).view());
  save_state(dos_name_arg(owner), text);
}

// 678: name → ; the store described by the state file taken over.
void op_store_load_state() { load_state(dos_name_arg(pop_far())); }

void store_open() {
  store = Store{};
  store.manager_present = ems_manager_found() && ems_open_pages();
}

void store_shut_down() {
  if (store.keep) return rewrite_saved_state();
  if (store.manager_present) ems_release_pages();
}

}  // namespace qel
