// The steps (machine/steps.h) of the integer constants, arithmetic modulo
// 2^32, the bitwise logical operations and the comparisons, signed, which
// leave the truth values -1 and 0.  Only bytes 0-3 of a slot are read or
// written.
#pragma once

#include <cstdint>

#include "machine/steps.h"

namespace qel {

namespace integer {
// Signed overflow is undefined in C++, so the sum is formed unsigned, where it wraps: 2147483647 +
// 1 gives -2147483648.
inline int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// The low 32 bits of a product are the same for signed and unsigned operands, so this is also
// right for negative ones; 65536 * 65536 gives 0.
inline int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t bit_and(int32_t a, int32_t b) { return a & b; }
inline int32_t bit_or(int32_t a, int32_t b) { return a | b; }
inline int32_t bit_xor(int32_t a, int32_t b) { return a ^ b; }
// With all bits set for true, bit_and, bit_or and bit_xor also serve as the logical operations on
// truth values.
inline int32_t truth(bool t) { return t ? -1 : 0; }
inline int32_t eq(int32_t a, int32_t b) { return truth(a == b); }
inline int32_t ne(int32_t a, int32_t b) { return truth(a != b); }
inline int32_t gt(int32_t a, int32_t b) { return truth(a > b); }
inline int32_t ge(int32_t a, int32_t b) { return truth(a >= b); }
inline int32_t lt(int32_t a, int32_t b) { return truth(a < b); }
inline int32_t le(int32_t a, int32_t b) { return truth(a <= b); }

// Negating in unsigned arithmetic covers -2^31, whose magnitude 2^31 does not fit an int32_t.
inline uint32_t magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }
// Quotient truncated towards zero (-2^31 / -1 wraps to -2^31); remainder
// with the sign of the dividend.  The divisor is not 0.
inline int32_t quotient(int32_t a, int32_t b) {
  // Dividing magnitudes avoids the signed division -2^31 / -1, which overflows. Here it is 2^31 /
  // 1, and equal signs leave the pattern of 2^31 as it is.
  uint32_t q = magnitude(a) / magnitude(b);
  // The sign is applied after the division, which is what truncates towards zero: -7 / 2 has q 3
  // and gives -3.
  return int32_t((a < 0) != (b < 0) ? 0u - q : q);
}
inline int32_t remainder(int32_t a, int32_t b) {
  // The divisor's sign plays no part: -7 by 2 gives -1 and 7 by -2 gives 1. Together with quotient
  // this keeps a = quotient * b + remainder, modulo 2^32.
  uint32_t r = magnitude(a) % magnitude(b);
  return int32_t(a < 0 ? 0u - r : r);
}
}  // namespace integer

using IntOperation = int32_t (*)(int32_t, int32_t);

// Pushes a constant.
template <int32_t V>
struct PushConstant {
  // Mem goes unused by the steps here, which touch just the stack and their literals. Operands is
  // left unnamed where an opcode carries no literal.
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands) {
    r.push_int(V);
    return Outcome::kNext;
  }
};
// Deriving from the template gives the opcode its run function, so the constant is fixed at
// compile time and nothing is read from the operands.
template <> struct Step<Op::OP_PUSH_0> : PushConstant<0> {};
template <> struct Step<Op::OP_PUSH_1> : PushConstant<1> {};
template <> struct Step<Op::OP_PUSH_2> : PushConstant<2> {};
template <> struct Step<Op::OP_PUSH_3> : PushConstant<3> {};
template <> struct Step<Op::OP_PUSH_4> : PushConstant<4> {};
template <> struct Step<Op::OP_PUSH_5> : PushConstant<5> {};
template <> struct Step<Op::OP_PUSH_6> : PushConstant<6> {};
template <> struct Step<Op::OP_PUSH_7> : PushConstant<7> {};
template <> struct Step<Op::OP_PUSH_8> : PushConstant<8> {};
template <> struct Step<Op::OP_PUSH_M1> : PushConstant<-1> {};
template <> struct Step<Op::OP_PUSH_M2> : PushConstant<-2> {};
template <> struct Step<Op::OP_PUSH_M3> : PushConstant<-3> {};
template <> struct Step<Op::OP_PUSH_M4> : PushConstant<-4> {};

// Pushes the 32-bit literal, or the 16-bit one unsigned.
template <> struct Step<Op::OP_PUSH_INT> {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    // The literal's 32 bits are reinterpreted as signed, so 0xFFFFFFFF pushes -1.
    r.push_int(int32_t(at.long_word(0)));
    return Outcome::kNext;
  }
};
template <> struct Step<Op::OP_PUSH_WORD> {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    // No sign is extended here: 0xFFFF pushes 65535, so a negative constant needs the 32-bit form
    // or one of the fixed ones.
    r.push_int(at.word(0));
    return Outcome::kNext;
  }
};

// A := F(A, B), B popped.
template <IntOperation F>
struct BinaryInt {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands) {
    // The pop must precede top_int, which then yields A. The order matters for subtraction and the
    // ordered comparisons: 5 pushed before 3 gives 5 - 3.
    int32_t b = r.pop_int();
    r.set_top_int(F(r.top_int(), b));
    return Outcome::kNext;
  }
};
// The same with B 0 raising error 1.
template <IntOperation F>
struct DivisionInt {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands) {
    // B is only looked at until it is known not to be 0, so on the error outcome both operands are
    // still on the stack.
    int32_t b = r.top_int();
    if (b == 0) return Outcome::kDivideByZero;
    // With B dropped, top_int is the dividend A, and the result replaces it.
    r.drop_slots();
    r.set_top_int(F(r.top_int(), b));
    return Outcome::kNext;
  }
};
// top := F(top, literal): 32 bits in two words, or one word unsigned.
template <IntOperation F, bool Long = true>
struct LiteralInt {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands at) {
    // The word form widens without a sign, so a literal 0xFFFF adds, subtracts, multiplies by or
    // divides by 65535, not -1.
    int32_t b = Long ? int32_t(at.long_word(0)) : int32_t(at.word(0));
    // Of the operations used with this template, quotient alone cannot take a 0 literal. F is a
    // template argument, so the comparison is constant for each instantiation; the top stays
    // unchanged on the error.
    if (F == integer::quotient && b == 0) return Outcome::kDivideByZero;
    r.set_top_int(F(r.top_int(), b));
    return Outcome::kNext;
  }
};
// top := F(top, V).
template <IntOperation F, int32_t V>
struct ConstantInt {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands) {
    r.set_top_int(F(r.top_int(), V));
    return Outcome::kNext;
  }
};

template <> struct Step<Op::OP_ADD_INT> : BinaryInt<integer::add> {};
template <> struct Step<Op::OP_SUB_INT> : BinaryInt<integer::sub> {};
template <> struct Step<Op::OP_MUL_INT> : BinaryInt<integer::mul> {};
// Division and remainder need DivisionInt rather than BinaryInt, since both functions require a
// divisor other than 0.
template <> struct Step<Op::OP_DIV_INT> : DivisionInt<integer::quotient> {};
template <> struct Step<Op::OP_MOD_INT> : DivisionInt<integer::remainder> {};
template <> struct Step<Op::OP_AND_INT> : BinaryInt<integer::bit_and> {};
template <> struct Step<Op::OP_OR_INT> : BinaryInt<integer::bit_or> {};
template <> struct Step<Op::OP_XOR_INT> : BinaryInt<integer::bit_xor> {};
template <> struct Step<Op::OP_EQ_INT> : BinaryInt<integer::eq> {};
template <> struct Step<Op::OP_NE_INT> : BinaryInt<integer::ne> {};
// A, the operand pushed first, stands on the left: 5 then 3 gives -1 for greater and 0 for less.
template <> struct Step<Op::OP_GT_INT> : BinaryInt<integer::gt> {};
template <> struct Step<Op::OP_GE_INT> : BinaryInt<integer::ge> {};
template <> struct Step<Op::OP_LT_INT> : BinaryInt<integer::lt> {};
template <> struct Step<Op::OP_LE_INT> : BinaryInt<integer::le> {};

template <> struct Step<Op::OP_ADD_INT_LIT> : LiteralInt<integer::add> {};
template <> struct Step<Op::OP_SUB_INT_LIT> : LiteralInt<integer::sub> {};
template <> struct Step<Op::OP_MUL_INT_LIT> : LiteralInt<integer::mul> {};
// The zero test comes from LiteralInt itself, which recognizes quotient. Another dividing function
// bound this way would need adding to that test.
template <> struct Step<Op::OP_DIV_INT_LIT> : LiteralInt<integer::quotient> {};
template <> struct Step<Op::OP_ADD_WORD_LIT> : LiteralInt<integer::add, false> {};
template <> struct Step<Op::OP_SUB_WORD_LIT> : LiteralInt<integer::sub, false> {};
template <> struct Step<Op::OP_MUL_WORD_LIT> : LiteralInt<integer::mul, false> {};
template <> struct Step<Op::OP_DIV_WORD_LIT> : LiteralInt<integer::quotient, false> {};
template <> struct Step<Op::OP_AND_INT_LIT> : LiteralInt<integer::bit_and> {};
template <> struct Step<Op::OP_OR_INT_LIT> : LiteralInt<integer::bit_or> {};
template <> struct Step<Op::OP_EQ_INT_LIT> : LiteralInt<integer::eq> {};
template <> struct Step<Op::OP_NE_INT_LIT> : LiteralInt<integer::ne> {};
template <> struct Step<Op::OP_GT_INT_LIT> : LiteralInt<integer::gt> {};
template <> struct Step<Op::OP_GE_INT_LIT> : LiteralInt<integer::ge> {};
template <> struct Step<Op::OP_LT_INT_LIT> : LiteralInt<integer::lt> {};
template <> struct Step<Op::OP_LE_INT_LIT> : LiteralInt<integer::le> {};

// Wraps like the two-operand form: 2147483647 becomes -2147483648.
template <> struct Step<Op::OP_INC_INT> : ConstantInt<integer::add, 1> {};
template <> struct Step<Op::OP_DEC_INT> : ConstantInt<integer::sub, 1> {};
template <> struct Step<Op::OP_EQ0_INT> : ConstantInt<integer::eq, 0> {};
template <> struct Step<Op::OP_NE0_INT> : ConstantInt<integer::ne, 0> {};
template <> struct Step<Op::OP_GT0_INT> : ConstantInt<integer::gt, 0> {};
template <> struct Step<Op::OP_GE0_INT> : ConstantInt<integer::ge, 0> {};
template <> struct Step<Op::OP_LT0_INT> : ConstantInt<integer::lt, 0> {};
template <> struct Step<Op::OP_LE0_INT> : ConstantInt<integer::le, 0> {};

template <> struct Step<Op::OP_TWICE_INT> {
  template <class Mem, class Operands>
  [[gnu::always_inline]] static Outcome run(HotRegs& r, Operands) {
    // Both arguments are the same top value, so nothing is popped. The sum wraps modulo 2^32:
    // 0x40000000 becomes -2^31.
    r.set_top_int(integer::add(r.top_int(), r.top_int()));
    return Outcome::kNext;
  }
};

}  // namespace qel
