// Steps: what an instruction does, written once, from which both its own
// hot handler and every fused form that holds it are made.
//
// Step<op>::run<Mem>(r, at) carries out one instruction of opcode `op` on
// the hot registers, reading its operand words through `at` (at.word(k) is
// operand k), and tells how it ended:
//
//   kNext          done; the instruction after it is next
//   kJumped        done, and r.ip is where execution goes on
//   kOutOfReach    nothing done: an access is out of the inline form's
//                  reach (machine/hot_memory.h), or the case is one the
//                  instruction's full form or plain routine handles
//   kOverflow, kDivideByZero   nothing done: the instruction raises that
//                  error, which its handler does out of line
//
// A step never moves r.ip but to jump, and has no side effect before it
// knows it will end in kNext or kJumped.
//
// single_step<Mem, op> is the instruction's own handler.  A fused form
// (machine/fused_forms.cpp) runs the steps of its run one after the other
// without dispatching between them; when a step does not finish, the run
// goes on unfused from that instruction, whose own handler finishes it
// (the earlier steps are done, exactly as if they had run alone).  The
// last instruction of a run may have no step: the run hands over to its
// handler.
#pragma once

#include <cstdint>
#include <cstring>

#include "machine/errors.h"
#include "machine/hot_memory.h"
#include "machine/machine.h"
#include "machine/opcodes.h"

namespace qel {

enum class Outcome : uint8_t { kNext, kJumped, kOutOfReach, kOverflow, kDivideByZero };

template <int Op>
struct Step;  // defined for the opcodes that have steps

// Operands of an instruction run by its own handler: at ip, wrapping at
// the end of the code segment as every operand does.
struct OwnOperands {
  uint16_t at;  // the first operand word
  // Where the operands start, and where the instruction ends if it has n.
  uint16_t here() const { return at; }
  uint16_t after(unsigned n) const { return uint16_t(at + 2 * n); }
  uint16_t word(unsigned k) const { return HotRegs::code_word(k == 0 ? at : uint16_t(at + 2 * k)); }
  uint32_t long_word(unsigned k) const { return words<uint32_t>(k); }
  uint64_t quad_word(unsigned k) const { return words<uint64_t>(k); }
  // Words k, k + 1 ... as one value, little end first: one host load
  // unless they run past the segment's end.
  template <typename U>
  U words(unsigned k) const {
    uint16_t from = uint16_t(at + 2 * k);
    U v = 0;
    if (from <= 0x10000 - sizeof(U)) [[likely]] {
      std::memcpy(&v, M.code + from, sizeof(U));
      return v;
    }
    for (unsigned i = 0; i < sizeof(U) / 2; i++) v |= U(word(k + i)) << (16 * i);
    return v;
  }
};

// Operands of an instruction inside a fused run, `Base` bytes after the
// run's first operand, read in place as plain host loads (a run lies before
// the code segment's end, machine/fused_forms.cpp).
template <unsigned Base>
struct RunOperands {
  uint64_t ip;  // the run's first operand word
  uint16_t here() const { return uint16_t(ip + Base); }
  uint16_t after(unsigned n) const { return uint16_t(ip + Base + 2 * n); }
  uint16_t word(unsigned k) const {
    uint16_t w;
    std::memcpy(&w, M.code + ip + Base + 2 * k, 2);
    return w;
  }
  uint32_t long_word(unsigned k) const {
    uint32_t w;
    std::memcpy(&w, M.code + ip + Base + 2 * k, 4);
    return w;
  }
  uint64_t quad_word(unsigned k) const {
    uint64_t w;
    std::memcpy(&w, M.code + ip + Base + 2 * k, 8);
    return w;
  }
};

// A fused run whose instructions know more together than their steps one
// by one can pass on (an argument a call hands to the callee's parameter)
// may have a step of its own, RunStep<form>, with the run's operands: it
// does the whole run and ends in kJumped, or does nothing and ends in
// kOutOfReach, and then the run's steps go one by one.
template <int Form>
struct RunStep;

// The instruction's own handler, made of its step.
template <class Mem, int Op>
HotRegs single_step(HotRegs entry) {
  HotRegs r = entry;
  switch (Step<Op>::template run<Mem>(r, OwnOperands{entry.ip})) {
    case Outcome::kNext:
      r.skip_words(op_operand_counts[Op]);
      RETURN_NEXT(r);
    case Outcome::kJumped:
      RETURN_NEXT(r);
    case Outcome::kOutOfReach:
      TAIL_CALL(Mem::retry(entry));
    case Outcome::kOverflow:
      TAIL_CALL(run_plain<raise_overflow>(entry));
    case Outcome::kDivideByZero:
      break;
  }
  TAIL_CALL(run_plain<raise_divide_by_zero>(entry));
}

// Handler `name` of opcode `op` from its step: with an inline form over
// memory (HOT_MEM in the opcode list), or without (HOT).
#define STEP_MEMORY_HANDLER(name, op) HOT_MEMORY_HANDLER(name, single_step, op)
#define STEP_HANDLER(name, op) \
  HotRegs name(HotRegs r) { TAIL_CALL(single_step<Full, op>(r)); }
// The handlers of a global form and its local twin (op and op_LOCAL).
#define STEP_MEMORY_HANDLERS_AND_LOCAL(name, op) \
  STEP_MEMORY_HANDLER(name, Op::op)              \
  STEP_MEMORY_HANDLER(name##_local, Op::op##_LOCAL)

// A step that works on emulated memory through Mem: out of reach unless
// every one of the accesses named is in reach.
template <class Mem>
inline bool in_reach(Far p, unsigned n) {
  return !Mem::out_of_reach(p, n);
}

}  // namespace qel
