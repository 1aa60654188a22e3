// DATA statements and READ: the chain the link pass builds and the read position.
#include "machine/data_chain.h"

#include <string>

#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "numbers/number_text.h"
#include "numbers/real.h"
#include "startup/program_file.h"
#include "startup/symbol_tables.h"
#include "values/string_heap.h"

namespace qel {

FarPtr data_chain_tail = kDataChainHead;
KEPT_WITH_THE_RUN(data_chain_tail);

void empty_data_chain() {
  poke32(kDataChainHead, 0);
  data_chain_tail = kDataChainHead;
}

void append_data_statement(FarPtr link_field) {
  poke32(data_chain_tail, link_field);
  poke32(link_field, 0);
  data_chain_tail = link_field;
}

void restore_data() {
  poke32(kDataReadLink, kDataChainHead);
  poke16(kDataReadOffset, 0);
}

namespace {


// A DATA statement by its link field: the text length follows the link,
// then the text.
inline uint16_t text_length(FarPtr link) { return peek16(link + 4); }
inline FarPtr text_at(FarPtr link, uint16_t offset) { return far_ptr(far_seg(link), uint16_t(far_off(link) + 6 + offset)); }

FarPtr read_link() { return peek32(kDataReadLink); }
uint16_t read_offset() { return peek16(kDataReadOffset); }
void set_read_position(FarPtr link, uint16_t offset) {
  poke32(kDataReadLink, link);
  poke16(kDataReadOffset, offset);
}

// The next item of the chain as text.  In string mode an item may be
// quoted, which lets it hold commas; a quote not followed by a comma (or
// the end) is part of the item.
std::string next_item(bool string_mode) {
  FarPtr link = read_link();
  uint16_t offset = read_offset();
  if (offset == 0) {
    link = peek32(link);
    if (link == 0) raise(kErrOutOfData);
  }
  uint16_t length = text_length(link);
  auto at = [&](uint16_t i) { return char(peek8(text_at(link, i))); };
  std::string item;
  uint16_t i = offset;
  if (string_mode && i < length && at(i) == '"') {
    for (i++; i < length; i++) {
      if (at(i) != '"') {
        item += at(i);
      } else if (i + 1 == length) {
        i = length;
        break;
      } else if (at(i + 1) == ',') {
        set_read_position(link, uint16_t(i + 2));
        return item;
      } else {
        item += '"';
      }
    }
    set_read_position(link, 0);
    return item;
  }
  for (; i < length; i++) {
    if (at(i) == ',') {
      set_read_position(link, uint16_t(i + 1));
      return item;
    }
    item += at(i);
  }
  set_read_position(link, 0);
  return item;
}

ParsedNumber next_number() {
  std::string item = next_item(false);
  ParsedNumber n = parse_number(item);
  if (n.length == 0) raise(kErrDataNotNumeric);
  return n;
}

}  // namespace

// DATA is not executable: its link and text are skipped.
void op_data() {
  M.ip = uint16_t(M.ip + 4);
  uint16_t length = fetch_word();
  M.ip = uint16_t(M.ip + ((length + 1) & ~1));
}

void op_restore() { restore_data(); }

// To the first DATA statement after the label.
void op_restore_label() {
  uint16_t label = fetch_word();
  FarPtr tail = table_holds(TABLE_V, label, 16) ? peek32(table_seg(TABLE_V), uint16_t(label + 4)) : 0;
  if (tail == 0) return restore_data();
  set_read_position(tail, 0);
}

void op_read_str() {
  FarPtr variable = pop_far();
  std::string item = next_item(true);
  AssignString(variable, new_temp_string(item));
}

void op_read_int() {
  ParsedNumber n = next_number();
  push_int(n.is_integer ? n.integer : real_to_int(n.real));
}

void op_read_num() {
  ParsedNumber n = next_number();
  push_bits(n.is_integer ? int_to_real(n.integer) : n.real);
}

// The address of the next character to be read (null at the end of the chain).
void op_data_pointer() {
  FarPtr link = read_link();
  uint16_t offset = read_offset();
  if (offset) return push_far(text_at(link, offset));
  FarPtr next = peek32(link);
  push_far(next ? text_at(next, 0) : 0);
}

// Finds the DATA statement of the address in the chain.  The top slot
// stays on the stack, holding the last link field the walk visited.
void op_set_data_pointer() {
  FarPtr address = slot_far(slot());
  FarPtr previous = kDataChainHead;
  for (FarPtr link = peek32(kDataChainHead); link; previous = link, link = peek32(link)) {
    set_slot_far(slot(), previous);
    if (far_seg(link) != far_seg(address) || far_off(link) > far_off(address)) continue;
    int d = int(far_off(address)) - int(far_off(link)) - 6;
    uint16_t length = text_length(link);
    if (d < 0) raise(kErrOutOfData);
    if (d == 0) return set_read_position(previous, 0);
    if (d < length) return set_read_position(link, uint16_t(d));
    if (d == length) {
      // After a final comma the empty last item is still to come.
      bool ends_with_comma = length && peek8(text_at(link, uint16_t(length - 1))) == ',';
      return set_read_position(link, ends_with_comma ? length : 0);
    }
  }
  raise(kErrOutOfData);
}

}  // namespace qel
