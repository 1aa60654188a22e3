// Matrix operations on real arrays of one and two dimensions.
//
// A matrix operand is an array reference to a real array whose elements
// lie in one block of at most 64 KB.  A one-dimensional array of extent n
// is an n x 1 matrix; element (i, j) is element number j * rows + i, so the
// first index varies fastest, as in every array.  The matrix base is the
// lowest index the base-range operations use in each dimension of a
// matrix (the only dimension of a vector); the all-element operations
// ignore it.
#pragma once

#include <cstdint>

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "pc/memory.h"

namespace qel {


// 1 at start and after the variables are cleared.
extern int matrix_base;
void reset_matrix_base();

struct Matrix {
  uint16_t seg = 0;   // the element block
  uint16_t rows = 0;  // first extent
  uint16_t cols = 1;  // second extent; 1 for a vector
  bool vector = false;

  uint16_t offset(int i, int j) const { return uint16_t(8 * (uint32_t(j) * rows + uint32_t(i))); }
  uint64_t at(int i, int j) const { return peek64(seg, offset(i, j)); }
  void set(int i, int j, uint64_t v) const { poke64(seg, offset(i, j), v); }
  uint32_t count() const { return uint32_t(rows) * cols; }
  bool square() const { return !vector && rows == cols; }
  bool same_shape(const Matrix& o) const { return vector == o.vector && rows == o.rows && cols == o.cols; }
  // First index of the base range in the second dimension (vectors have only index 0 there).
  int first_col() const { return vector ? 0 : matrix_base; }
};

// The matrix an array-reference slot names: error 44 unless it is a real
// array of one or two dimensions in one block.
Matrix matrix_operand(const uint8_t* slot);
// Error 44 unless the matrix is two-dimensional.
void require_two_dimensions(const Matrix& m);

// An index or count operand: the low word of an integer slot, signed.
int16_t small_int_operand(const uint8_t* slot);

// A k x k square of reals inside a block: element (i, j) of the square is
// element (r0 + i, c0 + j) of a matrix of `stride` rows.
struct Square {
  uint16_t seg;
  uint16_t stride;
  int r0, c0, k;

  uint16_t offset(int i, int j) const { return uint16_t(8 * (uint32_t(c0 + j) * stride + uint32_t(r0 + i))); }
  uint64_t at(int i, int j) const { return peek64(seg, offset(i, j)); }
  void set(int i, int j, uint64_t v) const { poke64(seg, offset(i, j), v); }
};
inline Square square_of(const Matrix& m, int r0, int c0, int k) { return {m.seg, m.rows, r0, c0, k}; }

// Pivots and computed elements whose biased exponent is 991 or less (a
// magnitude below 2^-31) count as zero in elimination.
inline bool below_zero_threshold(uint64_t x) { return ((x >> 52) & 0x7FF) <= 991; }
// Bit pattern without the sign, which orders reals by magnitude.
inline uint64_t magnitude(uint64_t x) { return x & ~(1ull << 63); }

}  // namespace qel
