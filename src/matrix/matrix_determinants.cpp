// Determinants and ranks: direct formulas up to order 3 (2 for the rank),
// Gaussian elimination on a scratch copy above.
#include <algorithm>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "matrix/matrix.h"
#include "matrix/matrix_formulas.h"
#include "numbers/real.h"

namespace qel {

namespace {

void swap_elements(const Square& t, int i1, int j1, int i2, int j2) {
  uint64_t x = t.at(i1, j1);
  t.set(i1, j1, t.at(i2, j2));
  t.set(i2, j2, x);
}

// The element of largest magnitude among rows and columns p ... k - 1, the
// first found with rows in the outer loop.
void find_pivot(const Square& t, int p, int* row, int* col) {
  uint64_t best = magnitude(t.at(p, p));
  *row = *col = p;
  for (int r = p; r < t.k; r++)
    for (int c = p; c < t.k; c++)
      if (magnitude(t.at(r, c)) > best) {
        best = magnitude(t.at(r, c));
        *row = r;
        *col = c;
      }
}

// Row p with row r, and column p with column c, from position p on; gives
// how many of the two were exchanges of distinct lines.
int bring_pivot(const Square& t, int p, int r, int c) {
  for (int j = p; j < t.k; j++) swap_elements(t, p, j, r, j);
  for (int i = p; i < t.k; i++) swap_elements(t, i, p, i, c);
  return (r != p) + (c != p);
}

// Gaussian elimination to upper triangular form, in place.  A pivot below
// the zero threshold leaves its step undone; computed elements below it
// become 0.  Gives the number of exchanges.
int eliminate(const Square& t, bool full_pivoting) {
  int exchanges = 0;
  for (int p = 0; p < t.k - 1; p++) {
    if (full_pivoting) {
      int r, c;
      find_pivot(t, p, &r, &c);
      exchanges += bring_pivot(t, p, r, c);
    }
    uint64_t pivot = t.at(p, p);
    if (below_zero_threshold(pivot)) continue;
    for (int r = p + 1; r < t.k; r++) {
      uint64_t factor = real_div(t.at(r, p), pivot);
      for (int c = p; c < t.k; c++) {
        uint64_t v = real_sub(t.at(r, c), real_mul(factor, t.at(p, c)));
        t.set(r, c, below_zero_threshold(v) ? 0 : v);
      }
    }
  }
  return exchanges;
}

// The square copied into a scratch block of its own.
struct SquareCopy {
  TempBlock block;
  Square t;
  explicit SquareCopy(const Square& s) : block(8u * s.k * s.k), t{block.seg(), uint16_t(s.k), 0, 0, s.k} {
    for (int j = 0; j < s.k; j++)
      for (int i = 0; i < s.k; i++) t.set(i, j, s.at(i, j));
  }
};

uint64_t determinant(const Square& s, bool full_pivoting) {
  if (s.k <= 0) return kRealOne;
  if (s.k == 1) return s.at(0, 0);
  if (s.k == 2) return det2(s);
  if (s.k == 3) return det3(s);
  SquareCopy copy(s);
  int exchanges = eliminate(copy.t, full_pivoting);
  uint64_t product = kRealOne;
  for (int i = 0; i < s.k; i++) product = real_mul(product, copy.t.at(i, i));
  return exchanges & 1 ? real_neg(product) : product;
}

// At least 1, also for a zero matrix.
int rank(const Square& s) {
  if (s.k <= 1) return 1;
  if (s.k == 2) return real_is_zero(det2(s)) ? 1 : 2;
  SquareCopy copy(s);
  eliminate(copy.t, true);
  int n = 0;
  for (int i = 0; i < s.k; i++) n += !real_is_zero(copy.t.at(i, i));
  return std::max(n, 1);
}

// The leading square of the base range of the matrix in the top slot.
Square leading_square() {
  Matrix m = matrix_operand(slot());
  require_two_dimensions(m);
  return square_of(m, matrix_base, matrix_base, std::min(m.rows, m.cols) - matrix_base);
}

// M, r0, c0, k: the square from (r0, c0) (0 or negative: the base) of order
// k, cut to what the matrix holds.
Square chosen_square() {
  Matrix m = matrix_operand(slot(3));
  require_two_dimensions(m);
  int r0 = small_int_operand(slot(2)), c0 = small_int_operand(slot(1));
  if (r0 <= 0) r0 = matrix_base;
  if (c0 <= 0) c0 = matrix_base;
  int k = std::min({int(small_int_operand(slot())), m.rows - r0, m.cols - c0});
  return square_of(m, r0, c0, k);
}

void replace_operands(int n, uint64_t result) {
  drop_slots(n - 1);
  set_slot_bits(slot(), result);
}

}  // namespace

void op_mat_det() { replace_operands(1, determinant(leading_square(), true)); }
void op_mat_det_nopivot() { replace_operands(1, determinant(leading_square(), false)); }
void op_mat_det_block() { replace_operands(4, determinant(chosen_square(), true)); }
void op_mat_det_block_nopivot() { replace_operands(4, determinant(chosen_square(), false)); }
void op_mat_rank() { replace_operands(1, int_to_real(rank(leading_square()))); }
void op_mat_rank_block() { replace_operands(4, int_to_real(rank(chosen_square()))); }

}  // namespace qel
