// Registers and stacks of the threaded-code machine, and the inline helpers
// handlers use to read operands and work the value stack.
//
// Code, value stack and control stack all live in emulated memory and are
// addressed by 16-bit offsets, so every access stays inside its segment as
// on the PC, whatever a program does.
#pragma once

#include <cstdint>
#include <cstring>

#include "machine/data_segment.h"
#include "pc/memory.h"

namespace qel {

struct Machine {
  uint16_t ip;                 // offset of the next instruction word in the current code block
  uint16_t code_seg;           // the current code block
  uint8_t* code;               // host view of code_seg:0000, kept with code_seg
  uint16_t vsp;                // data-segment offset of the top value-stack slot
  uint16_t csp;                // control-stack top in stack_seg; also the frame pointer
  uint16_t current_statement;  // ip just after the latest statement marker
  uint16_t statement_csp;      // csp as the last statement-level change left it
  uint16_t procedure_base;     // csp after the current procedure's frame and locals; 0 at top level
  uint16_t value_stack_base;   // the empty value stack
  uint16_t stack_seg;          // machine stack segment (control stack from 0, processor stack below its top)
  uint16_t stack_paragraphs;   // machine_stack_size
  uint16_t sp;                 // the machine's processor-stack pointer, for the overflow margins
};
extern Machine M;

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
inline uint8_t* slot(int depth = 0) { return ds_ptr(uint16_t(M.vsp - 8 * depth)); }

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

inline void push_slot() { M.vsp = uint16_t(M.vsp + 8); }
inline void drop_slots(int n = 1) { M.vsp = uint16_t(M.vsp - 8 * n); }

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

}  // namespace qel
