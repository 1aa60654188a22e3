#include "startup/link_module.h"

#include <cstring>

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

// Opcode families the walk recognises by their global form.
bool is_for(int global) {
  return (global >= 245 && global <= 247) || (global >= 257 && global <= 259) || (global >= 263 && global <= 265) ||
         (global >= 269 && global <= 271);
}
bool is_next(int global) { return is_for(global - 3); }

int global_form(int op) {
  int16_t kind = op < kOpcodeCount ? op_info[op].link_kind : 0;
  return kind < 0 ? -kind : op;
}
int local_form(int op) {
  int16_t kind = op_info[op].link_kind;
  return kind > 0 ? kind : op;
}

// Bytes a FOR record takes on the control stack (negative, as frame_shift counts).
int16_t for_record_shift(int global_for) {
  switch (global_for) {
    case 245: case 247: return -6;
    case 246: return -10;
    case 257: case 259: return -4;
    case 258: return -6;
    case 263: case 264: case 265: return -4;
    case 269: case 271: return -10;
    default: return -18;  // 270
  }
}

// The link error that an unexpected open construct of this opcode gives.
int construct_error(int op) {
  int g = global_form(op);
  if (is_for(g)) return 6;
  if (is_next(g)) return 5;
  switch (op) {
    case 228: case 229: return 9;
    case 233: return 12;
    case 234: return 11;
    case 235: return 2;
    case 236: case 238: return 1;
    case 572: case 573: return 15;
    case 904: case 907: case 911: return 4;
    case 914: case 915: case 962: return 20;
    default: return 18;
  }
}

// Table (0 = A ... 5 = F) of the symbol that a LOCAL or parameter opcode declares, and its slot size.
struct Declaration {
  int table;
  int16_t slot_size;
};
bool declaration(int op, Declaration* d) {
  static constexpr int8_t kLocalTable[6] = {1, 0, 3, 4, 2, 5};  // 792, 815-819: B, A, D, E, C, F
  static constexpr int16_t kValueSize[6] = {10, 6, 4, 4, 4, 6};   // A-F value slots
  static constexpr int16_t kRefSize[6] = {14, 10, 8, 8, 8, 10};   // A-F reference slots
  static constexpr int8_t kParamTable[6] = {0, 1, 2, 3, 4, 5};    // 847-852 / 853-858: A, B, C, D, E, F
  if (op == 792 || (op >= 815 && op <= 819)) {
    d->table = kLocalTable[op == 792 ? 0 : op - 814];
    d->slot_size = kValueSize[d->table];
  } else if (op >= 847 && op <= 852) {
    d->table = kParamTable[op - 847];
    d->slot_size = kValueSize[d->table];
  } else if (op >= 853 && op <= 858) {
    d->table = kParamTable[op - 853];
    d->slot_size = kRefSize[d->table];
  } else {
    return false;
  }
  return true;
}

// A symbol's index in its map is its byte offset in the table over the element size.
constexpr uint8_t kSymbolShift[6] = {3, 2, 0, 1, 0, 2};

class LinkWalk {
 public:
  LinkWalk(uint16_t seg, uint16_t length) : seg_(seg), length_(length) {}
  ~LinkWalk() {
    for (uint16_t m : maps_) far_release(m);
  }

  void run() {
    push(0, 0);
    allocate_maps();
    for (;;) {
      at_ = pos_;
      int op = pos_ >= length_ ? int(Op::OP_END) : opcode_of_word(word(pos_));
      if (op >= kOpcodeCount) fail(18);  // only code the program changed gets here
      pos_ = uint16_t(pos_ + 2);
      if (op == Op::OP_END) {
        pop_expecting(0);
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
    Declaration d;
    if (declaration(op, &d)) return declare(d);
    switch (op) {
      case 666: return link_data();
      case 228: case 231: case 233: return push(pos_, op);
      case 229: push(pos_, op); return skip(1);
      case 230: case 232: case 234: return close_loop(op);
      case 149: case 607: return link_exit();
      case 235: push(pos_, op); set_word(pos_, 0); return skip(1);
      case 236: case 461: return link_else(op);
      case 237: push(pos_, op); return skip(1);
      case 238: return link_endif();
      case 910: case 907: push(pos_, op); set_word(pos_, 0); return skip(1);
      case 904: return link_case_end();
      case 911: return link_case_else();
      case 912: return link_end_select();
      case 572: return enter_procedure(op, TABLE_M);
      case 914: return enter_procedure(op, TABLE_T);
      case 915: return enter_procedure(op, TABLE_U);
      case 573: return end_procedure(pop_expecting(572));
      case 962: return end_function();
      case 972: return enter_single_line_function(op, TABLE_T);
      case 973: return enter_single_line_function(op, TABLE_U);
      case 970: case 971: return single_line_return(op);
      case 984: return link_label();
      case 1011: locals_size_ = int16_t(locals_size_ - 26); set_word(pos_, uint16_t(locals_size_)); return skip(1);
      default: break;
    }
    if (op < 792 && op_info[op].link_kind != 0) {
      uint8_t cls = op_info[op].link_class;
      if ((cls >= 1 && cls <= 6) || (cls >= 65 && cls <= 70)) link_variables(op, pos_);
      // Class 0 (157 and its twin 700) keeps its form: 700 has operands 157 lacks.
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
      else if (g == 220 || g == 221) at = uint16_t(operands + 2);
      link_pair(at, cls - 1);
    }
    int chosen = local ? l : g;
    set_word(uint16_t(operands - 2), executable_word(chosen));
    return chosen;
  }

  void link_for(int op) {
    int chosen = link_variables(op, pos_);
    frame_shift_ = int16_t(frame_shift_ + for_record_shift(global_form(chosen)));
    push(pos_, chosen);
    skip(3);
  }

  // The NEXT always becomes the NEXT of its own FOR (FOR + 3), so a NEXT
  // after a FOR with STEP steps as that FOR does.
  void link_next(int op) {
    link_variables(op, pos_);
    resolve_exits(uint16_t(pos_ + 6));
    Entry e = top();
    int for_global = global_form(e.op);
    if (!is_for(for_global) || op_info[for_global].link_class != op_info[global_form(op)].link_class) fail(14);
    pop();
    frame_shift_ = int16_t(frame_shift_ - for_record_shift(for_global));
    set_word(at_, executable_word(e.op + 3));
    if (word(e.pos) != word(pos_)) fail(14);
    set_word(uint16_t(e.pos + 4), uint16_t(pos_ + 6));  // FOR: loop exit
    set_word(uint16_t(pos_ + 4), uint16_t(e.pos + 6));  // NEXT: loop body
    skip(3);
  }

  void declare(const Declaration& d) {
    locals_size_ = int16_t(locals_size_ - d.slot_size);
    map_set(d.table, word(pos_), uint16_t(locals_size_));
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
    while (top().op == 149 || top().op == 607) set_word(pop().pos, target);
  }

  void close_loop(int op) {
    uint16_t after = uint16_t(pos_ + 2);
    resolve_exits(after);
    bool had_test = false;
    if (top().op == 229) {
      set_word(pop().pos, after);
      had_test = true;
    }
    if ((!had_test && top().op != 231 && top().op != 233) || depth_ == 1) pop_expecting(op - 1);
    set_word(pos_, pop().pos);
    skip(1);
  }

  // An EXIT finds its loop below any open IF and CASE constructs and is
  // placed directly above it, so the loop's closing opcode resolves it.
  void link_exit() {
    int i = depth_ - 1;
    while (i > 0 && is_transparent(entry(i).op)) i--;
    int loop = entry(i).op, g = global_form(loop);
    int chosen;
    if (i > 0 && (loop == 149 || loop == 229 || loop == 231 || loop == 233)) chosen = 149;
    else if (i > 0 && (loop == 607 || is_for(g))) chosen = 607;
    else fail(13);
    push(0, 0);  // room for the EXIT entry
    for (int j = depth_ - 1; j > i + 1; j--) set_entry(j, entry(j - 1));
    set_entry(i + 1, Entry{pos_, chosen});
    set_word(at_, executable_word(chosen));
    skip(1);
  }
  static bool is_transparent(int op) {
    return op == 235 || op == 236 || op == 237 || op == 461 || op == 904 || op == 907 || op == 910;
  }

  // ---- IF ----
  void link_else(int op) {
    if (top().op != 235 && top().op != 237) fail(1);
    Entry e = top().op == 237 ? pop() : top();
    set_word(e.pos, uint16_t(pos_ + 2));
    push(pos_, op);
    skip(1);
  }

  void link_endif() {
    for (;;) {
      int t = top().op;
      if (t == 236 || t == 461 || t == 237) {
        set_word(pop().pos, pos_);
      } else if (t == 235) {
        Entry e = pop();
        if (word(e.pos) == 0) set_word(e.pos, pos_);
        return;
      } else {
        pop_expecting(235);
      }
    }
  }

  // ---- SELECT CASE ----
  void link_case_end() {
    int t = top().op;
    if (t == 911) fail(3);  // a CASE after CASE ELSE
    if (t != 907 && t != 910) fail(3);
    set_word(top().pos, uint16_t(pos_ + 2));
    if (t == 907) pop();
    push(pos_, 904);
    skip(1);
  }

  void link_case_else() {
    int t = top().op;
    if (t != 907 && t != 910) fail(3);
    set_word(top().pos, at_);
    if (t == 907) pop();
    push(pos_, 911);
    skip(1);
  }

  void link_end_select() {
    int t = top().op;
    if (t != 911 && t != 904 && t != 907) fail(3);
    for (;;) {
      Entry e = pop();
      if (e.op == 910) return;
      set_word(e.pos, at_);
      t = top().op;
      if (t != 911 && t != 904 && t != 910 && t != 907) fail(3);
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
    if (depth_ != 1) pop_expecting(0);
    push(entry_point, op);
    locals_size_ = frame_shift_ = 0;
    for (int t = 0; t < 6; t++) fill_block(maps_[t], 0, 0, map_half(t));
    skip(3);
  }

  void end_procedure(uint16_t entry_point) { set_word(uint16_t(entry_point - 2), uint16_t(locals_size_)); }

  void end_function() {
    if (top().op != 914 && top().op != 915) fail(18);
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
    int header = op == 970 ? 972 : 973;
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
    int function = op == 970 ? 914 : 915;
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
    if (e.op == expected && (expected != 0 || depth_ == 1)) {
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
