// Determinants of order 2 and 3 by formula, in real arithmetic.
#pragma once

#include <cstdint>

#include "matrix/matrix.h"
#include "numbers/real.h"

namespace qel {

// a * d - b * c.
inline uint64_t cross_difference(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  return real_sub(real_mul(a, d), real_mul(b, c));
}

inline uint64_t det2(const Square& s) { return cross_difference(s.at(0, 0), s.at(0, 1), s.at(1, 0), s.at(1, 1)); }

// The rule of Sarrus: three products of the diagonals added, three of the
// anti-diagonals subtracted, from left to right.
inline uint64_t det3(const Square& s) {
  auto product = [&](int j0, int j1, int j2) {
    return real_mul(real_mul(s.at(0, j0), s.at(1, j1)), s.at(2, j2));
  };
  uint64_t sum = real_add(product(0, 1, 2), product(1, 2, 0));
  sum = real_add(sum, product(2, 0, 1));
  sum = real_sub(sum, product(2, 1, 0));
  sum = real_sub(sum, product(0, 2, 1));
  return real_sub(sum, product(1, 0, 2));
}

}  // namespace qel
