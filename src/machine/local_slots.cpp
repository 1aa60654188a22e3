// Parameters and LOCAL variables: the slots the callee's first opcodes
// build in its local storage, and what a return does with each.
#include "machine/local_slots.h"

#include <cstring>

#include "machine/dispatch.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "machine/procedures.h"
#include "numbers/real.h"
#include "values/string_heap.h"

namespace qel {

namespace {

// Argument type codes the caller pushes above each argument's address.
enum ArgType : uint8_t { kArgReal = 0, kArgInt = 1, kArgFlag = 2, kArgWord = 3, kArgByte = 4, kArgString = 5 };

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

// ---- LOCAL and value parameters ----
//
// These are hot handlers over a memory policy (machine/hot_memory.h).
// Each builds one slot of `size` bytes (value and tag) and first checks it
// and the argument, if any.
namespace {

// The slot at the frame offset of the instruction's second operand.
uint16_t slot_at(HotRegs& r) {
  r.skip_words(1);
  return uint16_t(M.csp + r.fetch_word());
}

template <class Mem, int ValueSize, uint16_t Tag>
HotRegs local_value(HotRegs entry) {
  HotRegs r = entry;
  uint16_t at = slot_at(r);
  if (Mem::out_of_reach(M.stack_seg, at, ValueSize + 2)) TAIL_CALL(Mem::retry(entry));
  if constexpr (ValueSize == 8) Mem::poke64(M.stack_seg, at, 0);
  else if constexpr (ValueSize == 4) Mem::poke32(M.stack_seg, at, 0);
  else Mem::poke16(M.stack_seg, at, 0);
  Mem::poke16(M.stack_seg, uint16_t(at + ValueSize), Tag);
  RETURN_NEXT(r);
}

// An integer argument of any integer type, widened as its type says.
template <class Mem>
[[gnu::always_inline]] inline int32_t integer_argument(const Argument& a) {
  switch (a.type) {
    case kArgInt: return int32_t(Mem::peek32(a.address));
    case kArgWord: return int16_t(Mem::peek16(a.address));
    case kArgByte: return Mem::peek8(a.address);
    case kArgFlag: return Mem::peek8(a.address) ? -1 : 0;
    case kArgReal: return real_to_int(Mem::peek64(a.address));
    default: raise(kErrParameterMismatch);  // a string or an array
  }
}

// A flag is 0 for a zero argument and -1 otherwise; a byte is copied.
template <class Mem>
[[gnu::always_inline]] inline uint8_t flag_argument(const Argument& a) {
  switch (a.type) {
    case kArgReal: return Mem::peek64(a.address) ? 0xFF : 0;
    case kArgFlag:
    case kArgByte: return Mem::peek8(a.address);
    default: return integer_argument<Mem>(a) ? 0xFF : 0;
  }
}

// The bytes an argument of this type code occupies (8 at most; a string or
// an array reads none before its error).
constexpr unsigned argument_size(uint8_t type) {
  return type == kArgReal ? 8 : type == kArgInt ? 4 : type == kArgWord ? 2 : 1;
}

enum class Param { Real, Int, Word, Byte, Flag };
template <class Mem, Param P>
HotRegs value_parameter(HotRegs entry) {
  constexpr int size = P == Param::Real ? 8 : P == Param::Int ? 4 : 2;
  HotRegs r = entry;
  uint16_t at = slot_at(r);
  uint8_t type = r.slot()[0];
  r.drop_slots();
  Argument a{r.pop_far(), type};
  if (Mem::out_of_reach(M.stack_seg, at, size + 2) || Mem::out_of_reach(a.address, argument_size(type))) TAIL_CALL(Mem::retry(entry));
  if (Mem::inline_form && type == kArgReal && P != Param::Real) TAIL_CALL(Mem::retry(entry));  // a conversion call
  if constexpr (P == Param::Real) {
    Mem::poke64(M.stack_seg, at, a.type == kArgReal ? Mem::peek64(a.address) : int_to_real(integer_argument<Mem>(a)));
    Mem::poke16(M.stack_seg, uint16_t(at + 8), kTagRealValue);
  } else if constexpr (P == Param::Int) {
    Mem::poke32(M.stack_seg, at, uint32_t(integer_argument<Mem>(a)));
    Mem::poke16(M.stack_seg, uint16_t(at + 4), kTagIntValue);
  } else {
    uint16_t v = P == Param::Word   ? uint16_t(integer_argument<Mem>(a))
                 : P == Param::Byte ? uint8_t(integer_argument<Mem>(a))
                                    : flag_argument<Mem>(a);
    Mem::poke16(M.stack_seg, at, v);
    Mem::poke16(M.stack_seg, uint16_t(at + 2), kTagSmallValue);
  }
  RETURN_NEXT(r);
}

}  // namespace

HOT_MEMORY_HANDLER(op_local_int, local_value, 4, kTagIntValue)
HOT_MEMORY_HANDLER(op_local_real, local_value, 8, kTagRealValue)
HOT_MEMORY_HANDLER(op_local_small, local_value, 2, kTagSmallValue)  // word, byte and flag

HOT_MEMORY_HANDLER(op_param_real, value_parameter, Param::Real)
HOT_MEMORY_HANDLER(op_param_int, value_parameter, Param::Int)
HOT_MEMORY_HANDLER(op_param_word, value_parameter, Param::Word)
HOT_MEMORY_HANDLER(op_param_byte, value_parameter, Param::Byte)
HOT_MEMORY_HANDLER(op_param_flag, value_parameter, Param::Flag)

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
