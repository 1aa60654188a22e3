// Registers and stacks of the threaded-code machine, and the inline helpers
// handlers use to read operands and work the value stack.
//
// Code, value stack and control stack all live in emulated memory and are
// addressed by 16-bit offsets, so every access stays inside its segment as
// on the PC, whatever a program does.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "machine/data_segment.h"
#include "pc/memory.h"

namespace qel {

struct Machine {
  uint16_t ip;                 // offset of the next instruction word in the current code block (*)
  uint16_t code_seg;           // the current code block
  uint8_t* code;               // host view of code_seg:0000, kept with code_seg
  uint16_t vsp;                // data-segment offset of the top value-stack slot (*)
  uint16_t csp;                // control-stack top in stack_seg; also the frame pointer
  uint16_t current_statement;  // ip just after the latest statement marker
  uint16_t statement_csp;      // csp as the last statement-level change left it
  uint16_t procedure_base;     // csp after the current procedure's frame and locals; 0 at top level
  uint16_t value_stack_base;   // the empty value stack
  uint16_t stack_seg;          // machine stack segment (control stack from 0, processor stack below its top)
  uint16_t stack_paragraphs;   // machine_stack_size
  uint16_t sp;                 // the machine's processor-stack pointer, for the overflow margins
};
// (*) stale while a hot handler holds them in host registers (HotRegs).
extern Machine M;

// The sanitizer build checks that no helper working on M's registers runs
// while a hot handler holds them (see HotRegs below).
#ifdef QEL_CHECK_REGISTERS
extern bool registers_held;
[[noreturn]] void registers_held_fault();
inline void expect_registers_in_machine() {
  if (registers_held) registers_held_fault();
}
#else
inline void expect_registers_in_machine() {}
#endif

// Event bits, set from interrupt hooks (host signals) and read at statement markers.
constexpr uint8_t EV_BREAK = 0x80;
constexpr uint8_t EV_STATEMENT_HOOK = 0x40;
constexpr uint8_t EV_HOST = 0x20;  // the host's turn: its timer, or every statement (host/host_events.h)
extern volatile uint8_t pending_events;

inline void set_code_block(uint16_t seg, uint16_t offset) {
  M.code_seg = seg;
  M.code = memory + linear(seg, 0);
  M.ip = offset;
}

// The next inline operand word.
inline uint16_t fetch_word() {
  expect_registers_in_machine();
  uint16_t w;
  std::memcpy(&w, M.code + M.ip, 2);
  M.ip = uint16_t(M.ip + 2);
  return w;
}
inline int16_t fetch_signed() { return int16_t(fetch_word()); }
inline uint32_t fetch_long() {
  uint32_t lo = fetch_word();
  return lo | uint32_t(fetch_word()) << 16;
}
inline uint64_t fetch_quad() {
  uint64_t lo = fetch_long();
  return lo | uint64_t(fetch_long()) << 32;
}
// Word at a code offset of the current block, without moving ip.
inline uint16_t code_word(uint16_t offset) {
  uint16_t w;
  std::memcpy(&w, M.code + offset, 2);
  return w;
}

// Value-stack slots.  `slot(0)` is the top, `slot(1)` the one below.
inline uint8_t* slot(int depth = 0) {
  expect_registers_in_machine();
  return ds_ptr(uint16_t(M.vsp - 8 * depth));
}

inline int32_t slot_int(const uint8_t* s) {
  int32_t v;
  std::memcpy(&v, s, 4);
  return v;
}
inline void set_slot_int(uint8_t* s, int32_t v) { std::memcpy(s, &v, 4); }
inline uint64_t slot_bits(const uint8_t* s) {
  uint64_t v;
  std::memcpy(&v, s, 8);
  return v;
}
inline void set_slot_bits(uint8_t* s, uint64_t v) { std::memcpy(s, &v, 8); }
inline FarPtr slot_far(const uint8_t* s) { return FarPtr(slot_int(s)); }
inline void set_slot_far(uint8_t* s, FarPtr p) { set_slot_int(s, int32_t(p)); }

inline void push_slot() {
  expect_registers_in_machine();
  M.vsp = uint16_t(M.vsp + 8);
}
inline void drop_slots(int n = 1) {
  expect_registers_in_machine();
  M.vsp = uint16_t(M.vsp - 8 * n);
}

inline void push_int(int32_t v) {
  push_slot();
  set_slot_int(slot(), v);
}
inline int32_t pop_int() {
  int32_t v = slot_int(slot());
  drop_slots();
  return v;
}
inline void push_bits(uint64_t v) {
  push_slot();
  set_slot_bits(slot(), v);
}
inline uint64_t pop_bits() {
  uint64_t v = slot_bits(slot());
  drop_slots();
  return v;
}
inline void push_far(FarPtr p) { push_int(int32_t(p)); }
inline FarPtr pop_far() { return FarPtr(pop_int()); }

// Number of slots above the empty stack.
inline int value_stack_depth() { return int16_t(M.vsp - M.value_stack_base) / 8; }

// ---- Hot registers ----
//
// A hot handler keeps ip and vsp in host registers: it takes them as its
// argument and returns them, two host registers each way, and M.ip and
// M.vsp are stale while it runs.  It works through the members below,
// which mirror the helpers above; its own helpers take the registers by
// reference, so that an argument such as r.pop_int() is never evaluated
// against a copy.  Anything out of line that reads or moves M's registers
// (calls, string routines that pop their operands, event processing, any
// plain routine) runs through run_plain(), which stores the registers
// before and loads them back after.  A raise needs neither: an error
// abandons ip and vsp, since the trap resets the value stack and continues
// in its handler.

// A 16-bit offset in a whole host register: it wraps at every assignment,
// and the register never holds bits above the offset (a 16-bit field
// would make the compiler merge partial registers on every instruction).
class Offset16 {
 public:
  Offset16(uint16_t v) : value_(v) {}
  operator uint16_t() const {
    if (value_ > 0xFFFF) __builtin_unreachable();
    return uint16_t(value_);
  }
  // Adds n, wrapping at 64 KB.  On x86-64 a 16-bit add does both at once
  // and leaves the upper bits zero; C++ would add and then zero-extend.
  void advance(uint16_t n) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    asm("addw %1, %w0" : "+r"(value_) : "ri"(n));
#else
    value_ = uint16_t(value_ + n);
#endif
  }

 private:
  uint64_t value_;
};

struct [[nodiscard]] HotRegs {  // (a handler that drops them loses its registers)
  Offset16 ip;
  Offset16 vsp;

  // M's registers; they stay stale until store().
  static HotRegs load() {
#ifdef QEL_CHECK_REGISTERS
    registers_held = true;
#endif
    return HotRegs{M.ip, M.vsp};
  }
  void store() const {
    M.ip = ip;
    M.vsp = vsp;
#ifdef QEL_CHECK_REGISTERS
    registers_held = false;
#endif
  }

  uint16_t fetch_word() {
    uint16_t w;
    std::memcpy(&w, M.code + ip, 2);
    ip.advance(2);
    return w;
  }
  int16_t fetch_signed() { return int16_t(fetch_word()); }
  // An operand of several words, little end first: one host load unless
  // it runs past the end of the code segment (its start follows).
  template <typename U>
  U fetch_words() {
    U v = 0;
    if (ip <= 0x10000 - sizeof(U)) [[likely]] {
      std::memcpy(&v, M.code + ip, sizeof(U));
      ip.advance(sizeof(U));
      return v;
    }
    for (unsigned i = 0; i < sizeof(U) / 2; i++) v |= U(fetch_word()) << (16 * i);
    return v;
  }
  uint32_t fetch_long() { return fetch_words<uint32_t>(); }
  uint64_t fetch_quad() { return fetch_words<uint64_t>(); }
  void skip_words(int n) { ip.advance(uint16_t(2 * n)); }
  static uint16_t code_word(uint16_t offset) {
    uint16_t w;
    std::memcpy(&w, M.code + offset, 2);
    return w;
  }

  uint8_t* slot(int depth = 0) const { return ds_ptr(uint16_t(vsp - 8 * depth)); }
  void push_slot() { vsp.advance(8); }
  void drop_slots(int n = 1) { vsp.advance(uint16_t(-8 * n)); }
  int32_t top_int() const { return slot_int(slot()); }
  void set_top_int(int32_t v) const { set_slot_int(slot(), v); }
  void push_int(int32_t v) {
    push_slot();
    set_top_int(v);
  }
  int32_t pop_int() {
    int32_t v = top_int();
    drop_slots();
    return v;
  }
  void push_bits(uint64_t v) {
    push_slot();
    set_slot_bits(slot(), v);
  }
  uint64_t pop_bits() {
    uint64_t v = slot_bits(slot());
    drop_slots();
    return v;
  }
  void push_far(FarPtr p) { push_int(int32_t(p)); }
  FarPtr pop_far() { return FarPtr(pop_int()); }
  int value_stack_depth() const { return int16_t(vsp - M.value_stack_base) / 8; }
};

// ---- Threaded dispatch ----
//
// Every entry of the handler table takes and returns the hot registers.
// Where the compiler can promise a tail call, a handler passes control to
// the next instruction itself, one fetch and one indirect jump, and never
// returns to the dispatch loop; elsewhere it returns to the loop, which
// fetches the next.  The same source serves both: a handler ends its
// instruction with
//
//   RETURN_NEXT(r);                    the instruction is done, or
//   TAIL_CALL(other_routine(entry));   another routine of the table's type
//                                      finishes it (a fallback, a retry)
//
// and calls such a routine nowhere else: threaded, the call would run the
// rest of the program before it returned.  (The sanitizer build checks
// that no instruction starts inside another's handler.)  A plain `return r;`
// is sound but slow: it goes back to the loop.  (Defining QEL_NO_THREADING
// makes a clang build return to the loop too, for comparison.)
using Handler = HotRegs (*)(HotRegs);

// Indexed by a translated code word.  A translated instruction word is its
// handler's index: its opcode number, or the word of a fused form
// (machine/dispatch.h); other words can only be there if a program wrote
// into its own code, and stop the run.
constexpr int kHandlerTableSize = 65536;
// The table in use, at a fixed address, so that the dispatch is one
// indexed jump: hot handlers work on emulated memory with plain host loads
// and stores, but while the planar window is mapped the table holds their
// planar forms (machine/hot_memory.h) and no fused forms.
extern std::array<Handler, kHandlerTableSize> op_handlers;

#if defined(__clang__) && !defined(QEL_NO_THREADING)
#define QEL_THREADED 1
#define TAIL_CALL(...) [[clang::musttail]] return __VA_ARGS__
#define RETURN_NEXT(...) [[clang::musttail]] return next_instruction(__VA_ARGS__)
#else
#define TAIL_CALL(...) return __VA_ARGS__
#define RETURN_NEXT(...) return __VA_ARGS__
#endif

#ifdef QEL_CHECK_REGISTERS
void expect_shallow_dispatch(const void* frame);
#endif

#ifdef QEL_DISPATCH_BUDGET
// Instructions left before the run is ended (the run fuzzer sets it).
extern uint64_t dispatch_budget;
[[noreturn]] void budget_spent();
#endif

// An instruction that does the work of many (moving a large block, say)
// counts as `instructions` against the fuzzing build's budget.
inline void charge_budget([[maybe_unused]] uint64_t instructions) {
#ifdef QEL_DISPATCH_BUDGET
  if (dispatch_budget < instructions) budget_spent();
  dispatch_budget -= instructions;
#endif
}

// Fetches the next instruction word and runs its handler.
inline HotRegs next_instruction(HotRegs r) {
#ifdef QEL_CHECK_REGISTERS
  expect_shallow_dispatch(__builtin_frame_address(0));
#endif
#ifdef QEL_DISPATCH_BUDGET
  if (dispatch_budget == 0) budget_spent();
  dispatch_budget--;
#endif
  uint16_t w = r.fetch_word();
  static_assert(kHandlerTableSize > 0xFFFF, "every word has an entry");
  TAIL_CALL(op_handlers[w](r));
}

// Runs the plain routine `Plain` (anything that reads or moves M's
// registers) with the registers stored in M, and takes them back after.
// Out of line, so that a hot handler that falls back to it keeps its
// common path free of saved host registers.  It is also the table entry
// of every plain handler.
template <void (*Plain)()>
[[gnu::noinline]] HotRegs run_plain(HotRegs r) {
  r.store();
  Plain();
  RETURN_NEXT(HotRegs::load());
}

}  // namespace qel
