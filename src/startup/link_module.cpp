#include "startup/link_module.h"

#include <cstring>

#include "machine/control_stack.h"
#include "machine/data_chain.h"
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/opcodes.h"
#include "machine/run_time_state.h"
#include "pc/memory.h"
#include "startup/program_file.h"
#include "startup/symbol_tables.h"

namespace qel {

uint16_t link_scratch_seg;
KEPT_WITH_THE_RUN(link_scratch_seg);

namespace {

// Thrown inside the walk; link_module turns it into its result.
struct LinkFailure {
  int code;
  uint16_t position;
};

int global_form(int op) {
  int16_t kind = op < kOpcodeCount ? op_info[op].link_kind : 0;
  return kind < 0 ? -kind : op;
}
int local_form(int op) {
  int16_t kind = op_info[op].link_kind;
  return kind > 0 ? kind : op;
}

// The FOR opcodes (global forms), the NEXT that closes each, and the bytes
// its record takes on the control stack (negative, as frame_shift counts).
struct ForForm {
  uint16_t for_op, next_op;
  int record_shift;
};
constexpr ForForm kForForms[] = {
    {Op::OP_FOR_INT, Op::OP_NEXT_INT, -kIntForRecord.plain},
    {Op::OP_FOR_INT_STEP, Op::OP_NEXT_INT_STEP, -kIntForRecord.step},
    {Op::OP_FOR_INT_DOWN, Op::OP_NEXT_INT_DOWN, -kIntForRecord.plain},
    {Op::OP_FOR_WORD, Op::OP_NEXT_WORD, -kWordForRecord.plain},
    {Op::OP_FOR_WORD_STEP, Op::OP_NEXT_WORD_STEP, -kWordForRecord.step},
    {Op::OP_FOR_WORD_DOWN, Op::OP_NEXT_WORD_DOWN, -kWordForRecord.plain},
    {Op::OP_FOR_BYTE, Op::OP_NEXT_BYTE, -kByteForRecord.plain},
    {Op::OP_FOR_BYTE_STEP, Op::OP_NEXT_BYTE_STEP, -kByteForRecord.step},
    {Op::OP_FOR_BYTE_DOWN, Op::OP_NEXT_BYTE_DOWN, -kByteForRecord.plain},
    {Op::OP_FOR_REAL, Op::OP_NEXT_REAL, -kRealForRecord.plain},
    {Op::OP_FOR_REAL_STEP, Op::OP_NEXT_REAL_STEP, -kRealForRecord.step},
    {Op::OP_FOR_REAL_DOWN, Op::OP_NEXT_REAL_DOWN, -kRealForRecord.plain},
};
// The form whose FOR (or NEXT) is this global opcode, or null.
const ForForm* for_opening(int global) {
  for (const ForForm& f : kForForms)
    if (f.for_op == global) return &f;
  return nullptr;
}
const ForForm* for_closing(int global) {
  for (const ForForm& f : kForForms)
    if (f.next_op == global) return &f;
  return nullptr;
}
bool is_for(int global) { return for_opening(global) != nullptr; }
bool is_next(int global) { return for_closing(global) != nullptr; }

// The link error that an unexpected open construct of this opcode gives.
int construct_error(int op) {
  int g = global_form(op);
  if (is_for(g)) return 6;
  if (is_next(g)) return 5;
  switch (op) {
    case Op::OP_WHILE_TOP: case Op::OP_WHILE_TEST: return 9;
    case Op::OP_REPEAT_TOP: return 12;
    case Op::OP_UNTIL: return 11;
    case Op::OP_IF: return 2;
    case Op::OP_ELSE: case Op::OP_ENDIF: return 1;
    case Op::OP_PROCEDURE: case Op::OP_END_PROC: return 15;
    case Op::OP_CASE_END: case Op::OP_CASE_NEXT: case Op::OP_CASE_ELSE: return 4;
    case Op::OP_FUNCTION: case Op::OP_FUNCTION_STR: case Op::OP_END_FUNCTION: return 20;
    default: return 18;
  }
}

// The opcode of the bottom entry of the stack of open constructs: none open.
constexpr int kNoConstruct = 0;

// Bytes of a local slot of each table (A to F), holding a value or a reference.
constexpr int16_t kValueSlot[6] = {10, 6, 4, 4, 4, 6};
constexpr int16_t kRefSlot[6] = {14, 10, 8, 8, 8, 10};

// A symbol's index in its map is its byte offset in the table over the element size.
constexpr uint8_t kSymbolShift[6] = {3, 2, 0, 1, 0, 2};

class LinkWalk {
 public:
  LinkWalk(uint16_t seg, uint16_t length) : seg_(seg), length_(length) {}
  ~LinkWalk() {
    for (uint16_t m : maps_) far_release(m);
  }

  void run() {
    push(0, kNoConstruct);
    allocate_maps();
    for (;;) {
      at_ = pos_;
      int op = pos_ >= length_ ? int(Op::OP_END) : opcode_of_word(word(pos_));
      if (op >= kOpcodeCount) fail(18);  // only code the program changed gets here
      pos_ = uint16_t(pos_ + 2);
      if (op == Op::OP_END) {
        pop_expecting(kNoConstruct);
        return;
      }
      step(op);
    }
  }

 private:
  // ---- the walk ----
  void step(int op) {
    int g = global_form(op);
    if (is_for(g)) return link_for(op);
    if (is_next(g)) return link_next(op);
    switch (op) {
      case Op::OP_DATA: return link_data();
      case Op::OP_WHILE_TOP: case Op::OP_DO_TOP: case Op::OP_REPEAT_TOP: return push(pos_, op);
      case Op::OP_WHILE_TEST: push(pos_, op); return skip(1);
      case Op::OP_WEND: case Op::OP_LOOP: case Op::OP_UNTIL: return close_loop(op);
      case Op::OP_EXIT_IF: case Op::OP_EXIT_FOR_IF: return link_exit();
      case Op::OP_IF: push(pos_, op); set_word(pos_, 0); return skip(1);
      case Op::OP_ELSE: case Op::OP_ELSE_2: return link_else(op);
      case Op::OP_ELSEIF: push(pos_, op); return skip(1);
      case Op::OP_ENDIF: return link_endif();
      case Op::OP_SELECT: case Op::OP_CASE_NEXT: push(pos_, op); set_word(pos_, 0); return skip(1);
      case Op::OP_CASE_END: return link_case_end();
      case Op::OP_CASE_ELSE: return link_case_else();
      case Op::OP_END_SELECT: return link_end_select();
      case Op::OP_PROCEDURE: return enter_procedure(op, TABLE_M);
      case Op::OP_FUNCTION: return enter_procedure(op, TABLE_T);
      case Op::OP_FUNCTION_STR: return enter_procedure(op, TABLE_U);
      case Op::OP_END_PROC: return end_procedure(pop_expecting(Op::OP_PROCEDURE));
      case Op::OP_END_FUNCTION: return end_function();
      case Op::OP_DEF_FN: return enter_single_line_function(op, TABLE_T);
      case Op::OP_DEF_FN_STR: return enter_single_line_function(op, TABLE_U);
      case Op::OP_RETURN_2: case Op::OP_RETURN_STR: return single_line_return(op);
      case Op::OP_LABEL: return link_label();
      case Op::OP_LOCAL_BLOCK: locals_size_ = int16_t(locals_size_ - 26); set_word(pos_, uint16_t(locals_size_)); return skip(1);
      // Declarations of locals and parameters: the symbol's table and slot size.
      case Op::OP_LOCAL_REAL: return declare(TABLE_A, kValueSlot);
      case Op::OP_LOCAL_INT: return declare(TABLE_B, kValueSlot);
      case Op::OP_LOCAL_FLAG: return declare(TABLE_C, kValueSlot);
      case Op::OP_LOCAL_WORD: return declare(TABLE_D, kValueSlot);
      case Op::OP_LOCAL_BYTE: return declare(TABLE_E, kValueSlot);
      case Op::OP_LOCAL_STR: return declare(TABLE_F, kValueSlot);
      case Op::OP_PARAM_REAL: return declare(TABLE_A, kValueSlot);
      case Op::OP_PARAM_INT: return declare(TABLE_B, kValueSlot);
      case Op::OP_PARAM_FLAG: return declare(TABLE_C, kValueSlot);
      case Op::OP_PARAM_WORD: return declare(TABLE_D, kValueSlot);
      case Op::OP_PARAM_BYTE: return declare(TABLE_E, kValueSlot);
      case Op::OP_PARAM_STR: return declare(TABLE_F, kValueSlot);
      case Op::OP_PARAM_REF_REAL: return declare(TABLE_A, kRefSlot);
      case Op::OP_PARAM_REF_INT: return declare(TABLE_B, kRefSlot);
      case Op::OP_PARAM_REF_FLAG: return declare(TABLE_C, kRefSlot);
      case Op::OP_PARAM_REF_WORD: return declare(TABLE_D, kRefSlot);
      case Op::OP_PARAM_REF_BYTE: return declare(TABLE_E, kRefSlot);
      case Op::OP_PARAM_REF_STR: return declare(TABLE_F, kRefSlot);
      default: break;
    }
    if (op_info[op].link_kind != 0) {
      uint8_t cls = op_info[op].link_class;
      if ((cls >= 1 && cls <= 6) || (cls >= 65 && cls <= 70)) link_variables(op, pos_);
      // Class 0 (OP_STR_CHARS_ADDR and its local twin) keeps its form: the
      // local form has operands the global one lacks.
    }
    skip_operands(op);
  }

  // Decides between the global and the local form of an instruction whose
  // variable operands start at `operands`, writes their frame offsets and
  // the chosen opcode; returns it.
  int link_variables(int op, uint16_t operands) {
    int g = global_form(op), l = local_form(g);
    uint8_t cls = op_info[g].link_class;
    int count = op_info[g].operands;
    bool local = false;
    auto link_pair = [&](uint16_t at, int table) {
      uint16_t offset = map_get(table, word(at));
      set_word(uint16_t(at + 2), offset ? uint16_t(offset + frame_shift_) : 0);
      local |= offset != 0;
    };
    if (cls >= 65) {
      link_pair(operands, cls - 65);
      link_pair(uint16_t(operands + 4), cls - 65);
    } else {
      uint16_t at = operands;  // FOR and NEXT too
      if (cls == 1 && count == 6) at = uint16_t(operands + 8);
      else if (cls == 2 && count == 4) at = uint16_t(operands + 4);
      else if (g == Op::OP_STORE_LIT_WORD_VAR || g == Op::OP_STORE_LIT_BYTE_VAR) at = uint16_t(operands + 2);
      link_pair(at, cls - 1);
    }
    int chosen = local ? l : g;
    set_word(uint16_t(operands - 2), executable_word(chosen));
    return chosen;
  }

  void link_for(int op) {
    int chosen = link_variables(op, pos_);
    frame_shift_ = int16_t(frame_shift_ + for_opening(global_form(chosen))->record_shift);
    push(pos_, chosen);
    skip(3);
  }

  // The NEXT always becomes the NEXT of its own FOR, in the FOR's form
  // (global or local), so a NEXT after a FOR with STEP steps as that FOR does.
  void link_next(int op) {
    link_variables(op, pos_);
    resolve_exits(uint16_t(pos_ + 6));
    Entry e = top();
    int for_global = global_form(e.op);
    const ForForm* form = for_opening(for_global);
    if (!form || op_info[for_global].link_class != op_info[global_form(op)].link_class) fail(14);
    pop();
    frame_shift_ = int16_t(frame_shift_ - form->record_shift);
    set_word(at_, executable_word(e.op == for_global ? form->next_op : local_form(form->next_op)));
    if (word(e.pos) != word(pos_)) fail(14);
    set_word(uint16_t(e.pos + 4), uint16_t(pos_ + 6));  // FOR: loop exit
    set_word(uint16_t(pos_ + 4), uint16_t(e.pos + 6));  // NEXT: loop body
    skip(3);
  }

  // A LOCAL or parameter declaration: the symbol gets the next slot.
  void declare(int table, const int16_t (&slot_size)[6]) {
    locals_size_ = int16_t(locals_size_ - slot_size[table]);
    map_set(table, word(pos_), uint16_t(locals_size_));
    set_word(uint16_t(pos_ + 2), uint16_t(locals_size_));
    skip(2);
  }

  void link_data() {
    FarPtr link_field = far_ptr(seg_, pos_);
    append_data_statement(link_field);
    uint16_t length = word(uint16_t(pos_ + 4));
    pos_ = uint16_t(pos_ + 6 + ((length + 1) & ~1));
  }

  // ---- loops and EXIT ----
  void resolve_exits(uint16_t target) {
    while (top().op == Op::OP_EXIT_IF || top().op == Op::OP_EXIT_FOR_IF) set_word(pop().pos, target);
  }

  void close_loop(int op) {
    uint16_t after = uint16_t(pos_ + 2);
    resolve_exits(after);
    bool had_test = false;
    if (top().op == Op::OP_WHILE_TEST) {
      set_word(pop().pos, after);
      had_test = true;
    }
    if ((!had_test && top().op != Op::OP_DO_TOP && top().op != Op::OP_REPEAT_TOP) || depth_ == 1)
      pop_expecting(loop_opening(op));
    set_word(pos_, pop().pos);
    skip(1);
  }

  // The opening a loop's closing opcode reports when it is missing.
  static int loop_opening(int close) {
    switch (close) {
      case Op::OP_WEND: return Op::OP_WHILE_TEST;
      case Op::OP_LOOP: return Op::OP_DO_TOP;
      default: return Op::OP_REPEAT_TOP;
    }
  }

  // An EXIT finds its loop below any open IF and CASE constructs and is
  // placed directly above it, so the loop's closing opcode resolves it.
  void link_exit() {
    int i = depth_ - 1;
    while (i > 0 && is_transparent(entry(i).op)) i--;
    int loop = entry(i).op, g = global_form(loop);
    int chosen;
    if (i > 0 && (loop == Op::OP_EXIT_IF || loop == Op::OP_WHILE_TEST || loop == Op::OP_DO_TOP ||
                  loop == Op::OP_REPEAT_TOP))
      chosen = Op::OP_EXIT_IF;
    else if (i > 0 && (loop == Op::OP_EXIT_FOR_IF || is_for(g)))
      chosen = Op::OP_EXIT_FOR_IF;
    else fail(13);
    push(0, 0);  // room for the EXIT entry
    for (int j = depth_ - 1; j > i + 1; j--) set_entry(j, entry(j - 1));
    set_entry(i + 1, Entry{pos_, chosen});
    set_word(at_, executable_word(chosen));
    skip(1);
  }
  static bool is_transparent(int op) {
    switch (op) {
      case Op::OP_IF: case Op::OP_ELSE: case Op::OP_ELSEIF: case Op::OP_ELSE_2:
      case Op::OP_CASE_END: case Op::OP_CASE_NEXT: case Op::OP_SELECT: return true;
      default: return false;
    }
  }

  // ---- IF ----
  void link_else(int op) {
    if (top().op != Op::OP_IF && top().op != Op::OP_ELSEIF) fail(1);
    Entry e = top().op == Op::OP_ELSEIF ? pop() : top();
    set_word(e.pos, uint16_t(pos_ + 2));
    push(pos_, op);
    skip(1);
  }

  void link_endif() {
    for (;;) {
      int t = top().op;
      if (t == Op::OP_ELSE || t == Op::OP_ELSE_2 || t == Op::OP_ELSEIF) {
        set_word(pop().pos, pos_);
      } else if (t == Op::OP_IF) {
        Entry e = pop();
        if (word(e.pos) == 0) set_word(e.pos, pos_);
        return;
      } else {
        pop_expecting(Op::OP_IF);
      }
    }
  }

  // ---- SELECT CASE ----
  void link_case_end() {
    int t = top().op;
    if (t == Op::OP_CASE_ELSE) fail(3);  // a CASE after CASE ELSE
    if (t != Op::OP_CASE_NEXT && t != Op::OP_SELECT) fail(3);
    set_word(top().pos, uint16_t(pos_ + 2));
    if (t == Op::OP_CASE_NEXT) pop();
    push(pos_, Op::OP_CASE_END);
    skip(1);
  }

  void link_case_else() {
    int t = top().op;
    if (t != Op::OP_CASE_NEXT && t != Op::OP_SELECT) fail(3);
    set_word(top().pos, at_);
    if (t == Op::OP_CASE_NEXT) pop();
    push(pos_, Op::OP_CASE_ELSE);
    skip(1);
  }

  void link_end_select() {
    auto in_select = [](int op) {
      return op == Op::OP_CASE_ELSE || op == Op::OP_CASE_END || op == Op::OP_CASE_NEXT;
    };
    if (!in_select(top().op)) fail(3);
    for (;;) {
      Entry e = pop();
      if (e.op == Op::OP_SELECT) return;
      set_word(e.pos, at_);
      if (!in_select(top().op) && top().op != Op::OP_SELECT) fail(3);
    }
  }

  // ---- procedures, functions, labels ----
  // Sets a table entry to a far code position; a second definition is error 17.
  void set_entry(int table, uint16_t offset, uint32_t size, FarPtr value) {
    if (!table_holds(table, offset, size)) fail(17);  // no such entry
    if (peek32(table_seg(table), offset) != 0) fail(17);
    poke32(table_seg(table), offset, value);
  }

  void enter_procedure(int op, int table) {
    uint16_t entry_point = uint16_t(pos_ + 6);
    set_entry(table, word(pos_), 4, far_ptr(seg_, entry_point));
    if (depth_ != 1) pop_expecting(kNoConstruct);
    push(entry_point, op);
    locals_size_ = frame_shift_ = 0;
    for (int t = 0; t < 6; t++) fill_block(maps_[t], 0, 0, map_half(t));
    skip(3);
  }

  void end_procedure(uint16_t entry_point) { set_word(uint16_t(entry_point - 2), uint16_t(locals_size_)); }

  void end_function() {
    if (top().op != Op::OP_FUNCTION && top().op != Op::OP_FUNCTION_STR) fail(18);
    end_procedure(pop().pos);
  }

  void enter_single_line_function(int op, int table) {
    uint16_t entry_point = uint16_t(pos_ + 6);
    set_entry(table, word(pos_), 4, far_ptr(seg_, entry_point));
    saved_locals_size_ = locals_size_;
    saved_frame_shift_ = frame_shift_;
    push(entry_point, op);
    locals_size_ = frame_shift_ = 0;
    for (int t = 0; t < 6; t++) {
      uint16_t half = map_half(t);
      copy_in_segment(maps_[t], half, 0, half);
      fill_block(maps_[t], 0, 0, half);
    }
    skip(3);
  }

  void single_line_return(int op) {
    bool numeric = op == Op::OP_RETURN_2;
    int header = numeric ? Op::OP_DEF_FN : Op::OP_DEF_FN_STR;
    if (top().op == header) {
      for (int t = 0; t < 6; t++) {
        uint16_t half = map_half(t);
        copy_in_segment(maps_[t], 0, half, half);
      }
      uint16_t entry_point = pop().pos;
      set_word(uint16_t(entry_point - 10), pos_);  // the jump over the function
      end_procedure(entry_point);
      locals_size_ = saved_locals_size_;
      frame_shift_ = saved_frame_shift_;
      return;
    }
    int function = numeric ? Op::OP_FUNCTION : Op::OP_FUNCTION_STR;
    if (depth_ >= 2 && entry(1).op == function) return;  // a return inside a multi-line function
    fail(19);
  }

  void link_label() {
    uint16_t label = word(pos_);
    skip(1);
    set_entry(TABLE_V, label, 16, far_ptr(seg_, pos_));
    uint16_t v = table_seg(TABLE_V);
    poke32(v, uint16_t(label + 4), data_chain_tail);
    poke16(v, uint16_t(label + 8), uint16_t(locals_size_ + frame_shift_));
    poke16(v, uint16_t(label + 10), uint16_t(locals_size_));
    poke16(v, uint16_t(label + 12), uint16_t(frame_shift_));
  }

  // ---- the stack of open constructs, in the scratch block ----
  struct Entry {
    uint16_t pos;
    int op;
  };
  Entry entry(int i) const {
    return Entry{far_off(peek32(link_scratch_seg, uint16_t(8 * i))), int(peek32(link_scratch_seg, uint16_t(8 * i + 4)))};
  }
  void set_entry(int i, Entry e) {
    poke32(link_scratch_seg, uint16_t(8 * i), e.pos || e.op ? far_ptr(seg_, e.pos) : 0);
    poke32(link_scratch_seg, uint16_t(8 * i + 4), uint32_t(e.op));
  }
  void push(uint16_t pos, int op) {
    if (depth_ == kLinkStackEntries) fail(18);  // constructs nested beyond the scratch block
    set_entry(depth_++, Entry{pos, op});
  }
  Entry top() const { return entry(depth_ - 1); }
  Entry pop() { return entry(--depth_); }
  // Removes the top entry, which must be `expected`; else reports the
  // construct that is open there, or the missing `expected` one.
  uint16_t pop_expecting(int expected) {
    Entry e = top();
    if (e.op == expected && (expected != kNoConstruct || depth_ == 1)) {
      if (depth_ > 1) depth_--;
      return e.pos;
    }
    if (depth_ == 1) fail(construct_error(expected));
    throw LinkFailure{construct_error(e.op), e.pos};
  }

  // ---- local maps ----
  uint16_t map_half(int t) const { return uint16_t(2 * symbol_tables[t].current_count); }
  void allocate_maps() {
    for (int t = 0; t < 6; t++) {
      uint16_t count = symbol_tables[t].current_count;
      if (count == 0) continue;
      maps_[t] = far_alloc_zeroed(count, 4);
      if (!maps_[t]) raise(kErrOutOfMemory);
    }
  }
  // A symbol outside its table is never local.
  uint16_t map_get(int t, uint16_t operand) const {
    uint16_t i = uint16_t(operand >> kSymbolShift[t]);
    return i < symbol_tables[t].current_count ? peek16(maps_[t], uint16_t(2 * i)) : 0;
  }
  void map_set(int t, uint16_t operand, uint16_t value) {
    uint16_t i = uint16_t(operand >> kSymbolShift[t]);
    if (i < symbol_tables[t].current_count) poke16(maps_[t], uint16_t(2 * i), value);
  }
  static void copy_in_segment(uint16_t seg, uint16_t to, uint16_t from, uint16_t n) {
    if (n) std::memmove(host_ptr(seg, to), host_ptr(seg, from), n);
  }

  // ---- code access ----
  uint16_t word(uint16_t at) const { return peek16(seg_, at); }
  void set_word(uint16_t at, uint16_t v) { poke16(seg_, at, v); }
  void skip(int words) { pos_ = uint16_t(pos_ + 2 * words); }
  void skip_operands(int op) {
    int8_t count = op_info[op].operands;
    uint16_t length = count < 0 ? word(uint16_t(pos_ + (count == -2 ? 4 : 0))) : 0;
    skip(operand_words(count, length, length));
  }
  [[noreturn]] void fail(int code) { throw LinkFailure{code, at_}; }

  uint16_t seg_, length_;
  uint16_t pos_ = 0;  // the walk
  uint16_t at_ = 0;   // opcode word of the instruction being linked
  int depth_ = 0;
  uint16_t maps_[6] = {};
  int16_t locals_size_ = 0, frame_shift_ = 0;
  int16_t saved_locals_size_ = 0, saved_frame_shift_ = 0;
};

}  // namespace

const char* link_error_text(int code) {
  switch (code) {
    case 1: return "ELSE or ELSEIF out of place, or an IF with ELSE left open";
    case 2: return "IF without ENDIF, or ENDIF without IF";
    case 3: return "CASE, CASE ELSE or END SELECT out of place";
    case 4: return "SELECT CASE without END SELECT";
    case 5: return "NEXT left open";
    case 6: return "FOR without NEXT";
    case 9: return "WHILE without WEND, or WEND without WHILE";
    case 11: return "UNTIL left open";
    case 12: return "REPEAT without UNTIL, or UNTIL without REPEAT";
    case 13: return "EXIT outside a loop";
    case 14: return "NEXT of another FOR";
    case 15: return "procedure without END PROC, or END PROC outside a procedure";
    case 17: return "procedure, function or label defined twice, or beyond its table";
    case 18: return "a block left open (DO without LOOP, END FUNCTION outside a function, ...)";
    case 19: return "function RETURN outside its function";
    case 20: return "function without END FUNCTION";
    default: return "broken block structure";
  }
}

LinkResult link_module(uint16_t code_seg, uint16_t code_length) {
  LinkWalk walk(code_seg, code_length);
  try {
    walk.run();
  } catch (const LinkFailure& f) {
    return LinkResult{f.code, f.position};
  }
  return LinkResult{};
}

}  // namespace qel
