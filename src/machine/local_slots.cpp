// Parameters and LOCAL variables: the slots the callee's first opcodes
// build in its local storage, and what a return does with each.
#include "machine/local_slots.h"

#include <cstring>

#include "machine/call_steps.h"
#include "machine/dispatch.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "machine/procedures.h"
#include "numbers/real.h"
#include "values/string_heap.h"

namespace qel {

namespace {

// The slot at the frame offset of the instruction's second operand; the
// first operand (the symbol) is only the link pass's.
uint16_t slot_at() {
  M.ip = uint16_t(M.ip + 2);
  return uint16_t(M.csp + fetch_word());
}

void put_tag(uint16_t at, int value_size, uint16_t tag) { set_cs_word(uint16_t(at + value_size), tag); }

// An argument: its storage's address and type code, topmost pair first.
struct Argument {
  FarPtr address;
  uint8_t type;
};
Argument pop_argument() {
  uint8_t type = slot()[0];
  drop_slots();
  return Argument{pop_far(), type};
}

}  // namespace

// ---- LOCAL and value parameters, from their steps (machine/call_steps.h) ----
STEP_MEMORY_HANDLER(op_local_int, Op::OP_LOCAL_INT)
STEP_MEMORY_HANDLER(op_local_real, Op::OP_LOCAL_REAL)
STEP_MEMORY_HANDLER(op_local_small, Op::OP_LOCAL_WORD)  // word, byte and flag
STEP_MEMORY_HANDLER(op_param_real, Op::OP_PARAM_REAL)
STEP_MEMORY_HANDLER(op_param_int, Op::OP_PARAM_INT)
STEP_MEMORY_HANDLER(op_param_word, Op::OP_PARAM_WORD)
STEP_MEMORY_HANDLER(op_param_byte, Op::OP_PARAM_BYTE)
STEP_MEMORY_HANDLER(op_param_flag, Op::OP_PARAM_FLAG)

// A string local starts as the empty string; a string parameter gets its
// own copy of the argument (a temporary hands its block over).
void op_local_str() {
  uint16_t at = slot_at();
  poke32(M.stack_seg, at, kEmptyString);
  put_tag(at, 4, kTagString);
}

void op_param_str() {
  uint16_t at = slot_at();
  Argument a = pop_argument();
  if (a.type != kArgString) raise(kErrParameterMismatch);
  poke32(M.stack_seg, at, kEmptyString);
  put_tag(at, 4, kTagString);
  AssignString(far_ptr(M.stack_seg, at), a.address);
}

// A string reference parameter works on a private copy too, handed to the
// caller's variable at the return.
void op_param_ref_str() {
  uint16_t at = slot_at();
  Argument a = pop_argument();
  if (a.type != kArgString) raise(kErrParameterMismatch);
  poke32(M.stack_seg, at, kEmptyString);
  poke32(M.stack_seg, uint16_t(at + 4), a.address);
  put_tag(at, 8, kTagStringRef);
  AssignString(far_ptr(M.stack_seg, at), a.address);
}

// ---- reference parameters: copied in now, copied back at the return ----
namespace {
void reference_parameter(uint8_t type, int value_size, uint16_t tag) {
  uint16_t at = slot_at();
  Argument a = pop_argument();
  if (a.type != type) raise(kErrParameterMismatch);
  uint8_t value[8] = {};
  read_block(far_seg(a.address), far_off(a.address), value, size_t(value_size));
  int address_at = value_size < 2 ? 2 : value_size;  // a byte keeps one byte unused
  write_block(M.stack_seg, at, value, size_t(address_at));
  poke32(M.stack_seg, uint16_t(at + address_at), a.address);
  put_tag(at, address_at + 4, tag);
}
}  // namespace

void op_param_ref_real() { reference_parameter(kArgReal, 8, kTagRealRef); }
void op_param_ref_int() { reference_parameter(kArgInt, 4, kTagIntRef); }
void op_param_ref_flag() { reference_parameter(kArgFlag, 1, kTagByteRef); }
void op_param_ref_word() { reference_parameter(kArgWord, 2, kTagWordRef); }
void op_param_ref_byte() { reference_parameter(kArgByte, 1, kTagByteRef); }

// ---- the return's slow path ----
namespace {
void copy_back(uint16_t at, int value_size) {
  uint8_t value[8];
  read_block(M.stack_seg, at, value, size_t(value_size));
  FarPtr to = peek32(M.stack_seg, uint16_t(at + (value_size < 2 ? 2 : value_size)));
  write_block(far_seg(to), far_off(to), value, size_t(value_size));
}

// The callee's array variable gave its descriptor to the caller's for the
// call; both get theirs back.
void hand_string_back(uint16_t at) {
  FarPtr caller = peek32(M.stack_seg, uint16_t(at + 4));
  release_string(caller);
  poke32(caller, peek32(M.stack_seg, at));
  set_string_owner(caller);
}

void swap_arrays_back(uint16_t at) {
  FarPtr callee = peek32(M.stack_seg, at), caller = peek32(M.stack_seg, uint16_t(at + 20));
  uint8_t descriptor[16];
  read_block(far_seg(callee), far_off(callee), descriptor, 16);
  write_block(far_seg(caller), far_off(caller), descriptor, 16);
  read_block(M.stack_seg, uint16_t(at + 4), descriptor, 16);
  write_block(far_seg(callee), far_off(callee), descriptor, 16);
}
}  // namespace

void remove_special_slot(uint16_t tag) {
  int size;
  switch (tag) {
    case kTagIntRef: size = 10; break;
    case kTagRealRef: size = 14; break;
    case kTagWordRef: size = 8; break;
    case kTagByteRef: size = 8; break;
    case kTagString: size = 6; break;
    case kTagStringRef: size = 10; break;
    case kTagArray: size = 26; break;
    default: raise(kErrStackOverflow);  // no slot has this tag: the stack was overwritten
  }
  if (size > M.csp) raise(kErrStackOverflow);
  uint16_t at = uint16_t(M.csp - size);
  switch (tag) {
    case kTagIntRef: copy_back(at, 4); break;
    case kTagRealRef: copy_back(at, 8); break;
    case kTagWordRef: copy_back(at, 2); break;
    case kTagByteRef: copy_back(at, 1); break;
    case kTagArray: swap_arrays_back(at); break;
    case kTagString: release_string(far_ptr(M.stack_seg, at)); break;
    default: hand_string_back(at); break;
  }
  M.csp = at;
}

namespace {
int record_size(uint16_t tag) {
  static constexpr int8_t kSize[12] = {6, 2, 4, 6, 10, 6, 10, 14, 8, 8, 10, 26};  // tags 0, 2, ... 22
  if (int16_t(tag) < 0) return 2 - int16_t(tag);
  return (tag & 1) || tag > kTagArray ? 0 : kSize[tag / 2];
}
}  // namespace

void discard_records_down_to(uint16_t level) {
  while (M.csp > level) {
    uint16_t tag = top_tag();
    int size = record_size(tag);
    if (size == 0 || size > M.csp - level) break;  // not records: nothing more to find
    M.csp = uint16_t(M.csp - size);
    if (tag == kTagString || tag == kTagStringRef) release_string(far_ptr(M.stack_seg, M.csp));
  }
  M.csp = level;
}

// ---- array parameters ----
// Pops the callee's array reference, the argument's type code, the caller's
// descriptor (two slots) and the caller's descriptor address.
void op_local_block() {
  uint16_t at = uint16_t(M.csp + fetch_word());
  FarPtr callee = slot_far(slot(0));
  uint8_t callee_type = slot(0)[4];
  uint8_t arg_type = slot(1)[0];
  uint8_t caller_descriptor[16];
  std::memcpy(caller_descriptor, slot(3), 8);
  std::memcpy(caller_descriptor + 8, slot(2), 8);
  FarPtr caller = slot_far(slot(4));
  drop_slots(5);
  if (arg_type != callee_type + 6) raise(kErrParameterMismatch);
  if (caller == callee) return;
  uint8_t callee_descriptor[16];
  read_block(far_seg(callee), far_off(callee), callee_descriptor, 16);
  poke32(M.stack_seg, at, callee);
  write_block(M.stack_seg, uint16_t(at + 4), callee_descriptor, 16);
  poke32(M.stack_seg, uint16_t(at + 20), caller);
  put_tag(at, 24, kTagArray);
  write_block(far_seg(callee), far_off(callee), caller_descriptor, 16);
  poke16(caller, 0);
}

}  // namespace qel
