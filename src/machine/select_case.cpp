// SELECT CASE over 32-bit integers.
//
// The item lists of the CASE clauses are instructions that are read, not
// executed: constants and integer, word and byte variables, with
// OP_CASE_TO for ranges and OP_CASE_SEP between items; OP_CASE_NEXT ends a
// list and names the next clause's list.  The selector stays on the value
// stack while the lists are searched and is popped when a clause (or
// CASE ELSE, or none) is chosen.
#include "machine/dispatch.h"
#include "machine/machine.h"
#include "machine/opcodes.h"
#include "startup/program_file.h"
#include "startup/symbol_tables.h"

namespace qel {

namespace {

inline int opcode_at(uint16_t pos) { return opcode_of_word(code_word(pos)); }
inline uint8_t case_kind_at(uint16_t pos) {
  int op = opcode_at(pos);
  return op < kOpcodeCount ? op_info[op].case_kind : uint8_t(CK_NONE);
}
inline bool is_item(uint8_t kind) {
  return is_case_constant(kind) || (kind >= CK_LIT32 && kind <= CK_BYTE_LOCAL);
}

uint16_t next_instruction(uint16_t pos) {
  int op = opcode_at(pos);
  int8_t count = op < kOpcodeCount ? op_info[op].operands : 0;
  uint16_t length = count < 0 ? code_word(uint16_t(pos + 2 + (count == -2 ? 4 : 0))) : 0;
  return uint16_t(pos + 2 + 2 * operand_words(count, length, length));
}

// The value of the item instruction at pos.
int32_t item_value(uint16_t pos) {
  uint8_t kind = case_kind_at(pos);
  uint16_t a = code_word(uint16_t(pos + 2)), b = code_word(uint16_t(pos + 4));
  uint16_t local = uint16_t(M.csp + b);
  switch (kind) {
    case CK_LIT32: return int32_t(a | uint32_t(b) << 16);
    case CK_LIT16: return int16_t(a);
    case CK_INT_VAR: return int32_t(peek32(table_seg(TABLE_B), a));
    case CK_INT_LOCAL: return int32_t(peek32(M.stack_seg, local));
    case CK_WORD_VAR: return int16_t(peek16(table_seg(TABLE_D), a));
    case CK_WORD_LOCAL: return int16_t(peek16(M.stack_seg, local));
    case CK_BYTE_VAR: return peek8(table_seg(TABLE_E), a);
    case CK_BYTE_LOCAL: return peek8(M.stack_seg, local);
    default: return case_constant(kind);
  }
}

// Leaves the dispatch: the selector goes, execution goes on at `pos`.
void continue_at(uint16_t pos) {
  drop_slots();
  M.ip = pos;
}

// A clause matched at pos: its body starts after the list's CASE_NEXT.
void enter_clause(uint16_t pos) {
  while (case_kind_at(pos) != CK_NEXT) {
    int op = opcode_at(pos);
    if (op == Op::OP_END || op >= kOpcodeCount) return continue_at(pos);  // no list end: run what is there
    pos = next_instruction(pos);
  }
  continue_at(uint16_t(pos + 4));
}

}  // namespace

void op_select() {
  int32_t selector = slot_int(slot());
  uint16_t pos = code_word(M.ip);
  for (;;) {
    uint8_t kind = case_kind_at(pos);
    int op = opcode_at(pos);
    if (kind == CK_NEXT) {
      pos = code_word(uint16_t(pos + 2));
    } else if (kind == CK_SEP) {
      pos = uint16_t(pos + 2);
    } else if (op == Op::OP_CASE_ELSE) {
      return continue_at(uint16_t(pos + 4));
    } else if (op == Op::OP_END_SELECT) {
      return continue_at(uint16_t(pos + 2));
    } else if (kind == CK_TO) {  // TO u: no lower bound
      uint16_t upper = uint16_t(pos + 2);
      if (selector <= item_value(upper)) return enter_clause(upper);
      pos = next_instruction(upper);
    } else if (is_item(kind)) {
      int32_t v = item_value(pos);
      uint16_t after = next_instruction(pos);
      if (case_kind_at(after) != CK_TO) {
        if (selector == v) return enter_clause(pos);
        pos = after;
        continue;
      }
      uint16_t upper = uint16_t(after + 2);
      uint8_t upper_kind = case_kind_at(upper);
      if (upper_kind == CK_SEP || upper_kind == CK_NEXT) {  // v TO: no upper bound
        if (selector >= v) return enter_clause(pos);
        pos = upper;
      } else {
        if (v <= selector && selector <= item_value(upper)) return enter_clause(pos);
        pos = next_instruction(upper);
      }
    } else {
      return continue_at(pos);  // not an item list: the code runs from here
    }
  }
}

// At the end of a clause body: falls into the next clause's body when the
// next clause follows (perhaps after a statement marker).
void op_case_enter() {
  uint16_t pos = M.ip;
  if (opcode_at(pos) == Op::OP_STATEMENT) pos = uint16_t(pos + 2);
  if (opcode_at(pos) != Op::OP_CASE_END) return;
  push_slot();  // the selector's slot, which the clause entry pops
  enter_clause(uint16_t(pos + 4));
}

}  // namespace qel
