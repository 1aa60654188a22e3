// Record opcodes: declaring types and elements, allocating record
// variables, and reading and writing elements through a variable or any
// far address.
#include "values/records.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "numbers/real.h"
#include "startup/symbol_tables.h"
#include "values/string_heap.h"
#include "values/variable_access.h"

namespace qel {

namespace {

uint16_t current_type;  // the type being declared (offset in table N)
KEPT_WITH_THE_RUN(current_type);

FarPtr type_entry(uint16_t type) { return far_ptr(table_seg(TABLE_N), type); }
uint16_t type_size(uint16_t type) { return peek16(type_entry(type)); }

struct Element {
  FarPtr at;  // the descriptor
  uint16_t owner() const { return peek16(at); }
  uint16_t offset() const { return peek16(far_add(at, 2)); }
  uint16_t size() const { return peek16(far_add(at, 4)); }
  uint16_t kind() const { return peek16(far_add(at, 6)); }
};
Element element_operand(int table) { return Element{far_ptr(table_seg(table), fetch_word())}; }

FarPtr record_operand() { return far_ptr(table_seg(TABLE_R), fetch_word()); }
uint16_t record_type(FarPtr r) { return peek16(r); }
uint16_t record_size(FarPtr r) { return peek16(far_add(r, 2)); }
FarPtr record_storage(FarPtr r) { return peek32(far_add(r, 4)); }

// The next element of the type being declared; 34 if it already exists.
void declare(int table, uint16_t size, uint16_t kind) {
  Element e = element_operand(table);
  if (e.size() != 0) raise(kErrElementRedefinition);
  uint16_t offset = type_size(current_type);
  poke16(e.at, current_type);
  poke16(far_add(e.at, 2), offset);
  poke16(far_add(e.at, 4), size);
  poke16(far_add(e.at, 6), kind);
  poke16(type_entry(current_type), uint16_t(offset + size));
}

// An element of a declared type (33 when it was never declared).
FarPtr element_at(FarPtr record, Element e) {
  if (e.size() == 0) raise(kErrTypeMismatch);
  return far_add(record, e.offset());
}
// An element of the variable's own type, in allocated storage (else 33).
FarPtr element_in(FarPtr variable, Element e) {
  if (e.owner() != record_type(variable) || record_size(variable) == 0) raise(kErrTypeMismatch);
  return element_at(record_storage(variable), e);
}

int32_t load_int(FarPtr at, Element e) {
  switch (e.kind()) {
    case kWord: return int16_t(peek16(at));
    case kUWord: return peek16(at);
    case kSByte: return int8_t(peek8(at));
    case kUByte: return peek8(at);
    default: return int32_t(peek32(at));
  }
}
// The low 4, 2 or 1 bytes by the element's size.
void store_int(FarPtr at, Element e, int32_t v) {
  if (e.size() >= 4) poke32(at, uint32_t(v));
  else if (e.size() >= 2) poke16(at, uint16_t(v));
  else poke8(at, uint8_t(v));
}
uint64_t load_real(FarPtr at, Element e) { return e.kind() == kSingleElement ? SingleToReal(peek32(at)) : peek64(at); }
void store_real(FarPtr at, Element e, uint64_t v) {
  if (e.kind() == kSingleElement) poke32(at, RealToSingle(v));
  else poke64(at, v);
}
// The characters up to the first zero byte or the end of the field.
FarPtr load_field_text(FarPtr at, Element e) {
  std::string text(e.size(), '\0');
  read_block(far_seg(at), far_off(at), text.data(), text.size());
  return new_temp_string(std::string_view(text.data(), std::strlen(text.c_str())));
}
// As many characters as fit, then a zero byte if the field has room.
void store_field_text(FarPtr at, Element e, FarPtr s) {
  StringBytes text(s);
  size_t n = std::min<size_t>(text.size(), e.size());
  write_block(far_seg(at), far_off(at), text.data(), n);
  if (n < e.size()) poke8(far_add(at, uint32_t(n)), 0);
  ReleaseTemp(s);
}

// A record slot holds the 8 bytes of a record variable.
struct RecordSlot {
  uint16_t type, size;
  FarPtr storage;
};
RecordSlot record_slot(const uint8_t* s) {
  RecordSlot r;
  std::memcpy(&r.type, s, 2);
  std::memcpy(&r.size, s + 2, 2);
  std::memcpy(&r.storage, s + 4, 4);
  return r;
}

void release_record(FarPtr r) {
  uint16_t seg = peek16(far_add(r, 6));
  fill_block(far_seg(r), far_off(r), 0, 8);
  far_release(seg);
}

}  // namespace

void free_all_records() {
  const SymbolTable& t = symbol_tables[TABLE_R];
  if (!t.seg) return;
  for (uint32_t i = 0; i < t.current_count; i++) release_record(far_ptr(t.seg, uint16_t(8 * i)));
}

// ---- Declaring ----

void op_type_begin() {
  uint16_t type = fetch_word();
  if (type_size(type) != 0) raise(kErrTypeRedefinition);
  current_type = type;
}
void op_type_end() {}

void op_elem_long() { declare(TABLE_O, 4, kLong); }
void op_elem_word() { declare(TABLE_O, 2, kWord); }
void op_elem_uword() { declare(TABLE_O, 2, kUWord); }
void op_elem_sbyte() { declare(TABLE_O, 1, kSByte); }
void op_elem_ubyte() { declare(TABLE_O, 1, kUByte); }
void op_elem_real() { declare(TABLE_P, 8, kRealElement); }
void op_elem_single() { declare(TABLE_P, 4, kSingleElement); }
// The field length is popped.
void op_elem_string() {
  declare(TABLE_Q, uint16_t(slot_int(slot())), kStringFieldKind);
  drop_slots();
}

// ---- Record variables ----

// Storage for the type (not cleared); storage held before is given back.
void op_dim_record() {
  uint16_t type = fetch_word();
  FarPtr r = record_operand();
  uint16_t size = type_size(type);
  if (size == 0) raise(kErrTypeUndefined);
  uint16_t seg = far_alloc(size);
  if (!seg) raise(kErrOutOfMemory);
  release_record(r);
  poke16(r, type);
  poke16(far_add(r, 2), size);
  poke32(far_add(r, 4), far_ptr(seg, 0));
}
void op_free_record() { release_record(record_operand()); }

void op_push_record_var() { push_bits(peek64(record_operand())); }
void op_record_addr() { push_far(record_storage(record_operand())); }
void op_type_size() { push_int(type_size(fetch_word())); }
void op_record_size() { push_int(record_size(record_operand())); }

// top (far address) := a record slot of the type at that address.
void op_as_record() {
  uint16_t type = fetch_word();
  FarPtr at = slot_far(slot());
  set_slot_bits(slot(), uint64_t(at) << 32 | uint64_t(type_size(type)) << 16 | type);
}

// A and B record slots of the same size: B's bytes over A's.
void op_copy_record() {
  RecordSlot a = record_slot(slot(1)), b = record_slot(slot());
  if (a.size != b.size) raise(kErrTypeMismatch);
  copy_far(a.storage, b.storage, a.size);
  drop_slots(2);
}

// ---- Elements through a record variable ----

void op_load_int_field() {
  FarPtr r = record_operand();
  Element e = element_operand(TABLE_O);
  push_int(load_int(element_in(r, e), e));
}
void op_load_real_field() {
  FarPtr r = record_operand();
  Element e = element_operand(TABLE_P);
  push_bits(load_real(element_in(r, e), e));
}
void op_load_str_field() {
  FarPtr r = record_operand();
  Element e = element_operand(TABLE_Q);
  push_far(load_field_text(element_in(r, e), e));
}
void op_store_int_field() {
  FarPtr r = record_operand();
  Element e = element_operand(TABLE_O);
  store_int(element_in(r, e), e, slot_int(slot()));
  drop_slots();
}
void op_store_real_field() {
  FarPtr r = record_operand();
  Element e = element_operand(TABLE_P);
  store_real(element_in(r, e), e, slot_bits(slot()));
  drop_slots();
}
void op_store_str_field() {
  FarPtr r = record_operand();
  Element e = element_operand(TABLE_Q);
  store_field_text(element_in(r, e), e, slot_far(slot()));
  drop_slots();
}

// ---- Elements through a far address ----

void op_load_int_field_at() {
  Element e = element_operand(TABLE_O);
  set_slot_int(slot(), load_int(element_at(slot_far(slot()), e), e));
}
void op_load_real_field_at() {
  Element e = element_operand(TABLE_P);
  set_slot_bits(slot(), load_real(element_at(slot_far(slot()), e), e));
}
void op_load_str_field_at() {
  Element e = element_operand(TABLE_Q);
  set_slot_far(slot(), load_field_text(element_at(slot_far(slot()), e), e));
}
void op_store_int_field_at() {
  Element e = element_operand(TABLE_O);
  store_int(element_at(slot_far(slot(1)), e), e, slot_int(slot()));
  drop_slots(2);
}
void op_store_real_field_at() {
  Element e = element_operand(TABLE_P);
  store_real(element_at(slot_far(slot(1)), e), e, slot_bits(slot()));
  drop_slots(2);
}
void op_store_str_field_at() {
  Element e = element_operand(TABLE_Q);
  store_field_text(element_at(slot_far(slot(1)), e), e, slot_far(slot()));
  drop_slots(2);
}

}  // namespace qel
