// The mathematical functions on reals, computed in the extended format with
// Cody and Waite's reductions and approximations.  Each takes and returns a
// real bit pattern and raises the function's errors.
#pragma once

#include <cstdint>

#include "numbers/extended.h"

namespace qel {

uint64_t math_sqr(uint64_t x);     // 32-bit root; error 4 below 0
uint64_t math_square(uint64_t x);  // x * x rounded once
uint64_t math_power(uint64_t x, uint64_t y);
uint64_t math_power_int(uint64_t x, int32_t n);
uint64_t math_exp(uint64_t x);
uint64_t math_ln(uint64_t x);
uint64_t math_log10(uint64_t x);
uint64_t math_log2(uint64_t x);
uint64_t math_sin(uint64_t x);
uint64_t math_cos(uint64_t x);
uint64_t math_tan(uint64_t x);
uint64_t math_atn(uint64_t x);
uint64_t math_asn(uint64_t x);
uint64_t math_acs(uint64_t x);
uint64_t math_sinh(uint64_t x);
uint64_t math_cosh(uint64_t x);
uint64_t math_tanh(uint64_t x);
uint64_t math_arsinh(uint64_t x);
uint64_t math_arcosh(uint64_t x);
uint64_t math_artanh(uint64_t x);
uint64_t math_deg(uint64_t x);
uint64_t math_rad(uint64_t x);
uint64_t math_sin_deg(uint64_t x);  // table of sin(k degrees) * 2^31
uint64_t math_cos_deg(uint64_t x);
uint64_t math_fact(int32_t n);
uint64_t math_perm(int32_t n, int32_t k);
uint64_t math_comb(int32_t n, int32_t k);

// The same functions on extended values, for callers that stay in the
// extended format (conversions, matrices).
Ext ext_exp(const Ext& x);
Ext ext_ln(const Ext& x);  // x > 0
Ext ext_sin(const Ext& x);
Ext ext_atan(const Ext& x);
Ext ext_power_int(const Ext& x, int32_t n);

// Random generators: the 48-bit X of RND and the 32-bit S of the integer
// form.  `randomize` seeds both from v, or from the BIOS tick count when v
// is 0; every run start calls it with 0.
void randomize(int32_t v);
uint64_t next_rnd();                   // a real in [0, 1)
int32_t next_rnd_int(int32_t limit);   // 0 <= result < the low 16 bits of limit
uint64_t rnd_state();                  // X, for tests
uint32_t rnd_int_state();              // S, for tests

// Milliseconds since midnight in steps of 10, from the BIOS tick count.
int32_t timer_milliseconds();
int32_t timer_from_ticks(uint32_t ticks, bool midnight);

}  // namespace qel
