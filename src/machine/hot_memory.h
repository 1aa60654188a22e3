// Emulated-memory accesses for hot handlers.
//
// A hot handler must not call out on its common path: a call anywhere in
// it, even on a rare branch, makes the compiler save and restore host
// registers on every instruction.  The accessors of pc/memory.h call out
// in rare cases: an access that runs past the end of its segment (it wraps
// to the start), one that meets the planar window, and a write to watched
// memory (code with fused forms, machine/fused_code.h, which must hear of
// it).  So a hot handler that works on emulated memory other than its code
// and the value stack is a template over a memory policy `Mem`:
//
//   Inline<...>  plain host loads and stores, for addresses the handler has
//                checked with Mem::out_of_reach() before its first side
//                effect: an access that would wrap or come near watched
//                memory (inline_end, pc/memory.h) is out of its reach, and
//                it goes on as Mem::retry(registers at entry).  (It may
//                also leave other rare cases that need a call to the full
//                form: if (Mem::inline_form && ...) retry.)
//   Full         the accessors of pc/memory.h; everything is in its reach.
//
// HOT_MEMORY_HANDLER(name, body, args...) defines handler `name` as
// body<Inline<...>, args...>, which retries as body<Full, args...> (out of
// line), and `name_planar` as body<Full, args...>.  The opcode list marks
// such handlers HOT_MEM(name); while the planar window is mapped the
// dispatch runs their planar forms (machine/dispatch.cpp), so the inline
// form never meets the window and need not ask.
//
//   template <class Mem> HotRegs load_thing(HotRegs entry) {
//     HotRegs r = entry;  // (this way round the compiler keeps both in registers)
//     Far var = global_var(r, TABLE_B);
//     if (Mem::out_of_reach(var, 4)) TAIL_CALL(Mem::retry(entry));
//     r.push_int(int32_t(Mem::peek32(var)));
//     RETURN_NEXT(r);
//   }
//   HOT_MEMORY_HANDLER(op_load_thing, load_thing)
//
// An inline access is inside the memory array whatever its address (a
// segment's last offset plus 8 bytes is within the array's slack), so a
// missed check costs fidelity, not safety; the sanitizer build stops on an
// inline access that was not checked.
#pragma once

#include <cstdint>
#include <cstring>

#include "machine/machine.h"
#include "pc/memory.h"

namespace qel {

// A far address as its two halves.  Hot handlers name variables this way:
// the compiler does not see through a packed FarPtr built and taken apart
// in the same handler.
struct Far {
  uint16_t seg, off;
  constexpr Far(uint16_t s, uint16_t o) : seg(s), off(o) {}
  constexpr Far(FarPtr p) : seg(far_seg(p)), off(far_off(p)) {}
  constexpr operator FarPtr() const { return far_ptr(seg, off); }
};

// The value stack is in the data segment, which no planar window reaches.
static_assert(linear(kDataSeg, 0xFFFF) + 8 < kPlanarWindow);

#ifdef QEL_CHECK_REGISTERS
[[noreturn]] void unchecked_inline_access(uint16_t seg, uint16_t off);
#endif

template <HotRegs (*Retry)(HotRegs)>
struct Inline {
  static constexpr bool inline_form = true;
  static bool out_of_reach(uint16_t seg, uint16_t off, unsigned n) { return beyond_inline_end(seg, off, n); }
  static bool out_of_reach(Far p, unsigned n) { return beyond_inline_end(p.seg, p.off, n); }
  static constexpr Handler retry = Retry;

  template <typename U>
  static U load(uint16_t seg, uint16_t off) {
    expect_checked(seg, off, sizeof(U));
    U v;
    std::memcpy(&v, memory + linear(seg, off), sizeof v);
    return v;
  }
  template <typename U>
  static void store(uint16_t seg, uint16_t off, U v) {
    expect_checked(seg, off, sizeof(U));
    std::memcpy(memory + linear(seg, off), &v, sizeof v);
  }
  static void expect_checked([[maybe_unused]] uint16_t seg, [[maybe_unused]] uint16_t off,
                             [[maybe_unused]] unsigned n) {
#ifdef QEL_CHECK_REGISTERS
    if (out_of_reach(seg, off, n) || planar_window_mapped) unchecked_inline_access(seg, off);
#endif
  }

  // Host view of n bytes the handler has checked.
  static const uint8_t* view(Far p, [[maybe_unused]] unsigned n) {
    expect_checked(p.seg, p.off, n);
    return memory + linear(p.seg, p.off);
  }

  static uint8_t peek8(uint16_t seg, uint16_t off) { return load<uint8_t>(seg, off); }
  static uint16_t peek16(uint16_t seg, uint16_t off) { return load<uint16_t>(seg, off); }
  static uint32_t peek32(uint16_t seg, uint16_t off) { return load<uint32_t>(seg, off); }
  static uint64_t peek64(uint16_t seg, uint16_t off) { return load<uint64_t>(seg, off); }
  static void poke8(uint16_t seg, uint16_t off, uint8_t v) { store(seg, off, v); }
  static void poke16(uint16_t seg, uint16_t off, uint16_t v) { store(seg, off, v); }
  static void poke32(uint16_t seg, uint16_t off, uint32_t v) { store(seg, off, v); }
  static void poke64(uint16_t seg, uint16_t off, uint64_t v) { store(seg, off, v); }

#define QEL_FAR_FORMS                                                         \
  static uint8_t peek8(Far p) { return peek8(p.seg, p.off); }                \
  static uint16_t peek16(Far p) { return peek16(p.seg, p.off); }             \
  static uint32_t peek32(Far p) { return peek32(p.seg, p.off); }             \
  static uint64_t peek64(Far p) { return peek64(p.seg, p.off); }             \
  static void poke8(Far p, uint8_t v) { poke8(p.seg, p.off, v); }            \
  static void poke16(Far p, uint16_t v) { poke16(p.seg, p.off, v); }        \
  static void poke32(Far p, uint32_t v) { poke32(p.seg, p.off, v); }        \
  static void poke64(Far p, uint64_t v) { poke64(p.seg, p.off, v); }        \
  template <typename U>                                                       \
  static U peek_as(Far p) {                                                   \
    if constexpr (sizeof(U) == 1) return peek8(p);                            \
    else if constexpr (sizeof(U) == 2) return peek16(p);                      \
    else if constexpr (sizeof(U) == 4) return peek32(p);                      \
    else return peek64(p);                                                    \
  }                                                                           \
  static void poke_as(Far p, uint8_t v) { poke8(p, v); }                      \
  static void poke_as(Far p, uint16_t v) { poke16(p, v); }                    \
  static void poke_as(Far p, uint32_t v) { poke32(p, v); }                    \
  static void poke_as(Far p, uint64_t v) { poke64(p, v); }
  QEL_FAR_FORMS
};

struct Full {
  static constexpr bool inline_form = false;
  static constexpr bool out_of_reach(uint16_t, uint16_t, unsigned) { return false; }
  static constexpr bool out_of_reach(Far, unsigned) { return false; }
  static HotRegs retry(HotRegs r) { RETURN_NEXT(r); }  // never called: everything is in reach

  static uint8_t peek8(uint16_t seg, uint16_t off) { return qel::peek8(seg, off); }
  static uint16_t peek16(uint16_t seg, uint16_t off) { return qel::peek16(seg, off); }
  static uint32_t peek32(uint16_t seg, uint16_t off) { return qel::peek32(seg, off); }
  static uint64_t peek64(uint16_t seg, uint16_t off) { return qel::peek64(seg, off); }
  static void poke8(uint16_t seg, uint16_t off, uint8_t v) { qel::poke8(seg, off, v); }
  static void poke16(uint16_t seg, uint16_t off, uint16_t v) { qel::poke16(seg, off, v); }
  static void poke32(uint16_t seg, uint16_t off, uint32_t v) { qel::poke32(seg, off, v); }
  static void poke64(uint16_t seg, uint16_t off, uint64_t v) { qel::poke64(seg, off, v); }
  QEL_FAR_FORMS
};
#undef QEL_FAR_FORMS

// The full-memory form of a hot handler, kept out of line so that its
// calls stay out of the inline form.
template <HotRegs (*Body)(HotRegs)>
[[gnu::noinline]] HotRegs with_full_memory(HotRegs r) {
  TAIL_CALL(Body(r));
}

#define HOT_MEMORY_HANDLER(name, body, ...)                                    \
  HotRegs name(HotRegs r) {                                                    \
    constexpr auto full = with_full_memory<body<Full __VA_OPT__(, ) __VA_ARGS__>>; \
    TAIL_CALL(body<Inline<full> __VA_OPT__(, ) __VA_ARGS__>(r));               \
  }                                                                            \
  HotRegs name##_planar(HotRegs r) {                                           \
    TAIL_CALL(with_full_memory<body<Full __VA_OPT__(, ) __VA_ARGS__>>(r));     \
  }

}  // namespace qel
