// Factorial, permutations and combinations, multiplied out in the extended
// format and converted once.
#include "machine/dispatch.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "numbers/extended.h"
#include "numbers/functions.h"
#include "numbers/real.h"

namespace qel {

namespace {

// n * (n - 1) * ... * (n - k + 1); 1 for k <= 0.
Ext falling_product(int32_t n, int32_t k) {
  Ext product = kExtOne;
  for (int32_t i = 0; i < k; i++) ExtMul(product, Int32ToExt(n - i));
  return product;
}

}  // namespace

uint64_t math_fact(int32_t n) {
  if (n < 0) raise(kErrRange);
  if (n > 1068) raise(kErrOverflow);
  return ExtToReal(falling_product(n, n));
}

uint64_t math_perm(int32_t n, int32_t k) {
  if (n < k) raise(kErrRange);
  return ExtToReal(falling_product(n, k));
}

uint64_t math_comb(int32_t n, int32_t k) {
  if (n < k) raise(kErrRange);
  return ExtToReal(ext_div(falling_product(n, k), falling_product(k, k)));
}

void op_fact() { set_slot_bits(slot(), math_fact(slot_int(slot()))); }
void op_perm() {
  int32_t k = pop_int();
  set_slot_bits(slot(), math_perm(slot_int(slot()), k));
}
void op_comb() {
  int32_t k = pop_int();
  set_slot_bits(slot(), math_comb(slot_int(slot()), k));
}

}  // namespace qel
