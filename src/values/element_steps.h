// The steps (machine/steps.h) of the element loads and stores with one
// subscript: how each element type moves between its storage and a slot,
// and the checks of the descriptor and the element before either is
// touched.
#pragma once

#include <cstdint>

#include "machine/steps.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {

// How each element type moves between its storage (the `size` bytes at
// `at`, element e) and a slot, through a memory policy.
template <class Mem> struct RealElement {
  static constexpr ArrayType type = kRealArray;
  static constexpr unsigned size = 8;
  static void load(uint8_t* s, Far at, uint32_t) { set_slot_bits(s, Mem::peek64(at)); }
  static void store(Far at, uint32_t, const uint8_t* s) { Mem::poke64(at, slot_bits(s)); }
};
template <class Mem> struct IntElement {
  static constexpr ArrayType type = kIntArray;
  static constexpr unsigned size = 4;
  static void load(uint8_t* s, Far at, uint32_t) { set_slot_int(s, int32_t(Mem::peek32(at))); }
  static void store(Far at, uint32_t, const uint8_t* s) { Mem::poke32(at, uint32_t(slot_int(s))); }
};
template <class Mem> struct WordElement {
  static constexpr ArrayType type = kWordArray;
  static constexpr unsigned size = 2;
  static void load(uint8_t* s, Far at, uint32_t) { set_slot_int(s, int16_t(Mem::peek16(at))); }
  static void store(Far at, uint32_t, const uint8_t* s) { Mem::poke16(at, uint16_t(slot_int(s))); }
};
template <class Mem> struct ByteElement {
  static constexpr ArrayType type = kByteArray;
  static constexpr unsigned size = 1;
  static void load(uint8_t* s, Far at, uint32_t) { set_slot_int(s, Mem::peek8(at)); }
  static void store(Far at, uint32_t, const uint8_t* s) { Mem::poke8(at, uint8_t(slot_int(s))); }
};
// Flags load as -1 or 0 and store true for any non-zero value.
template <class Mem> struct FlagElement {
  static constexpr ArrayType type = kFlagArray;
  static constexpr unsigned size = 1;
  static void load(uint8_t* s, Far at, uint32_t e) { set_slot_int(s, Mem::peek8(at) & flag_mask(e) ? -1 : 0); }
  static void store(Far at, uint32_t e, const uint8_t* s) {
    uint8_t b = Mem::peek8(at);
    Mem::poke8(at, slot_int(s) ? b | flag_mask(e) : b & ~flag_mask(e));
  }
};
// A string element is pushed as its owner location; a store assigns (a
// plain handler: it allocates).
template <class Mem> struct StringElement {
  static constexpr ArrayType type = kStringArray;
  static constexpr unsigned size = 0;
  static void load(uint8_t* s, Far at, uint32_t) { set_slot_far(s, at); }
  static void store(Far at, uint32_t, const uint8_t* s) { AssignString(at, slot_far(s)); }
};

// The element loads, stores and references are hot handlers over a memory
// policy (machine/hot_memory.h): they check the descriptor and the element
// before they touch either.
template <class Mem> bool descriptor_out_of_reach(Far d) { return Mem::out_of_reach(d, kDescriptorSize); }

// Element number `e` of one subscript.  The inline form leaves a bad
// subscript to the full form, which raises its error: a call on any path
// would cost every element access saved host registers.
template <class Mem>
inline bool element_1(const DescriptorFields& f, Far d, int32_t subscript, uint32_t& e) {
  if constexpr (Mem::inline_form) {
    e = uint32_t(subscript - array_lower_bound);
    return f.dimensions == 1 && e < f.count_1d;
  } else {
    e = element_number_1(f, d, subscript);
    return true;
  }
}

// The element of the top slot's subscript replaces it (Load), or the top
// slot's value goes into the element of the subscript below, and both are
// popped.
template <template <class> class Element, bool Load>
struct ElementStep {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    using E = Element<Mem>;
    Far d(table_seg(array_table(E::type)), at.word(0));
    if (descriptor_out_of_reach<Mem>(d)) return Outcome::kOutOfReach;
    DescriptorFields f = descriptor_fields<Mem>(d);
    uint32_t e;
    if (!element_1<Mem>(f, d, slot_int(r.slot(Load ? 0 : 1)), e)) return Outcome::kOutOfReach;
    Far p = element_address<Mem>(f, E::type, e);
    if (Mem::out_of_reach(p, E::size)) return Outcome::kOutOfReach;
    if constexpr (Load) {
      E::load(r.slot(), p, e);
    } else {
      E::store(p, e, r.slot());
      r.drop_slots(2);
    }
    return Outcome::kNext;
  }
};
template <> struct Step<Op::OP_LOAD_REAL_ELEM> : ElementStep<RealElement, true> {};
template <> struct Step<Op::OP_LOAD_INT_ELEM> : ElementStep<IntElement, true> {};
template <> struct Step<Op::OP_LOAD_FLAG_ELEM> : ElementStep<FlagElement, true> {};
template <> struct Step<Op::OP_LOAD_WORD_ELEM> : ElementStep<WordElement, true> {};
template <> struct Step<Op::OP_LOAD_BYTE_ELEM> : ElementStep<ByteElement, true> {};
template <> struct Step<Op::OP_LOAD_STR_ELEM> : ElementStep<StringElement, true> {};
template <> struct Step<Op::OP_STORE_REAL_ELEM> : ElementStep<RealElement, false> {};
template <> struct Step<Op::OP_STORE_INT_ELEM> : ElementStep<IntElement, false> {};
template <> struct Step<Op::OP_STORE_FLAG_ELEM> : ElementStep<FlagElement, false> {};
template <> struct Step<Op::OP_STORE_WORD_ELEM> : ElementStep<WordElement, false> {};
template <> struct Step<Op::OP_STORE_BYTE_ELEM> : ElementStep<ByteElement, false> {};

}  // namespace qel
