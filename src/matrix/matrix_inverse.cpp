// The inverse of a square matrix: formulas up to order 3, Gauss-Jordan
// elimination in place with full pivoting above.
#include <vector>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "matrix/matrix.h"
#include "matrix/matrix_formulas.h"
#include "numbers/real.h"

namespace qel {

namespace {

constexpr uint8_t kUnused = 0xFF;

// Order 1 to 3: every element is computed before any is stored, so A may
// be B itself.  A singular B divides by zero (error 1).
void invert_small(const Square& a, const Square& b) {
  uint64_t result[3][3];
  if (b.k == 1) {
    result[0][0] = real_div(kRealOne, b.at(0, 0));
  } else if (b.k == 2) {
    uint64_t d = det2(b);
    result[0][0] = real_div(b.at(1, 1), d);
    result[1][1] = real_div(b.at(0, 0), d);
    result[0][1] = real_neg(real_div(b.at(0, 1), d));
    result[1][0] = real_neg(real_div(b.at(1, 0), d));
  } else {
    uint64_t d = det3(b);
    // Element (i, j) is the cofactor of B's element (j, i) over d.
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        int r1 = j == 0 ? 1 : 0, r2 = j == 2 ? 1 : 2, c1 = i == 0 ? 1 : 0, c2 = i == 2 ? 1 : 2;
        uint64_t q = real_div(cross_difference(b.at(r1, c1), b.at(r1, c2), b.at(r2, c1), b.at(r2, c2)), d);
        result[i][j] = (i + j) & 1 ? real_neg(q) : q;
      }
  }
  for (int i = 0; i < b.k; i++)
    for (int j = 0; j < b.k; j++) a.set(i, j, result[i][j]);
}

// The first element of largest magnitude in the rows and columns not yet
// used, rows in the outer loop; false when none is left.
bool find_free_pivot(const Square& t, const std::vector<uint8_t>& row_map, const std::vector<uint8_t>& col_map,
                     int* row, int* col) {
  bool found = false;
  uint64_t best = 0;
  for (int r = 0; r < t.k; r++) {
    if (row_map[r] != kUnused) continue;
    for (int c = 0; c < t.k; c++) {
      if (col_map[c] != kUnused || (found && magnitude(t.at(r, c)) <= best)) continue;
      found = true;
      best = magnitude(t.at(r, c));
      *row = r;
      *col = c;
    }
  }
  return found;
}

// One Gauss-Jordan step on the pivot (p, q): the other rows are cleared in
// column q, which takes their factors; the pivot row is divided.
void sweep(const Square& t, int p, int q) {
  uint64_t v = t.at(p, q);
  for (int r = 0; r < t.k; r++) {
    if (r == p) continue;
    uint64_t f = real_div(t.at(r, q), v);
    for (int c = 0; c < t.k; c++) t.set(r, c, real_sub(t.at(r, c), real_mul(f, t.at(p, c))));
    t.set(r, q, real_neg(f));
  }
  for (int c = 0; c < t.k; c++) t.set(p, c, real_div(t.at(p, c), v));
  t.set(p, q, real_div(kRealOne, v));
}

// Line i takes what line map[i] held, cycle by cycle, by exchanges.
void permute_lines(const Square& t, const std::vector<uint8_t>& map, bool rows) {
  std::vector<bool> done(t.k);
  auto exchange = [&](int x, int y) {
    for (int n = 0; n < t.k; n++) {
      int i1 = rows ? x : n, j1 = rows ? n : x, i2 = rows ? y : n, j2 = rows ? n : y;
      uint64_t v = t.at(i1, j1);
      t.set(i1, j1, t.at(i2, j2));
      t.set(i2, j2, v);
    }
  };
  for (int start = 0; start < t.k; start++) {
    if (done[start]) continue;
    done[start] = true;
    for (int i = start; map[i] != start; i = map[i]) {
      exchange(i, map[i]);
      done[map[i]] = true;
    }
  }
}

// In place.  The maps record each pivot's row for its column and its
// column for its row; a zero pivot stops the elimination and leaves the
// partial result, without an error.  After all k steps the rows and
// columns are put back: the inverse is T(col_map[i], row_map[j]).
void gauss_jordan(const Square& t) {
  std::vector<uint8_t> row_map(t.k, kUnused), col_map(t.k, kUnused);
  for (int step = 0; step < t.k; step++) {
    int p = 0, q = 0;
    if (!find_free_pivot(t, row_map, col_map, &p, &q)) return;
    col_map[q] = uint8_t(p);
    row_map[p] = uint8_t(q);
    if (real_is_zero(t.at(p, q))) return;
    sweep(t, p, q);
  }
  permute_lines(t, col_map, true);
  permute_lines(t, row_map, false);
}

}  // namespace

// A, B: A := the inverse of B over the base range; both square, of one shape.
void op_mat_inverse() {
  Matrix a = matrix_operand(slot(1)), b = matrix_operand(slot());
  if (!a.square() || !a.same_shape(b)) raise(kErrMatrix);
  int k = a.rows - matrix_base;
  Square sa = square_of(a, matrix_base, matrix_base, k), sb = square_of(b, matrix_base, matrix_base, k);
  if (k >= 1 && k <= 3) {
    invert_small(sa, sb);
  } else if (k >= 4) {
    if (a.seg != b.seg)
      for (int j = 0; j < k; j++)
        for (int i = 0; i < k; i++) sa.set(i, j, sb.at(i, j));
    gauss_jordan(sa);
  }
  drop_slots(2);
}

}  // namespace qel
