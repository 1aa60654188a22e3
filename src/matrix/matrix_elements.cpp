// Element-by-element matrix operations: identity, sign and magnitude,
// scaling, sums and differences, triangles, transposition and
// normalisation.  Element arithmetic is the machine's own real arithmetic,
// with its truncation and its errors.
#include "machine/dispatch.h"
#include "machine/machine.h"
#include "matrix/matrix.h"
#include "numbers/extended.h"
#include "numbers/real.h"
#include "values/variable_access.h"

namespace qel {

namespace {

// Every element (i, j) of the base range.
template <typename F> void for_base_range(const Matrix& m, F f) {
  for (int j = m.first_col(); j < m.cols; j++)
    for (int i = matrix_base; i < m.rows; i++) f(i, j);
}

// Every element, whatever the base.
template <typename F> void for_all_elements(const Matrix& m, F f) {
  for (int j = 0; j < m.cols; j++)
    for (int i = 0; i < m.rows; i++) f(i, j);
}

void change_bits(uint64_t clear, uint64_t flip) {
  Matrix m = matrix_operand(slot());
  for_all_elements(m, [&](int i, int j) { m.set(i, j, (m.at(i, j) & ~clear) ^ flip); });
  drop_slots();
}

// D, A, B: D := A + B or A - B over the base range; the three of one shape.
void add_or_subtract(bool subtract) {
  Matrix d = matrix_operand(slot(2)), a = matrix_operand(slot(1)), b = matrix_operand(slot());
  if (!d.same_shape(a) || !d.same_shape(b)) raise(kErrMatrix);
  for_base_range(d, [&](int i, int j) {
    d.set(i, j, subtract ? real_sub(a.at(i, j), b.at(i, j)) : real_add(a.at(i, j), b.at(i, j)));
  });
  drop_slots(3);
}

// The elements (fixed, j) of a row, or (i, fixed) of a column, divided by
// their Euclidean norm.  The squares are summed in the extended format;
// each quotient is rounded once.  A line whose norm is 0 holds only zeros
// and is left as it is.
void normalize_line(const Matrix& m, int fixed, bool row) {
  int n = row ? m.cols : m.rows;
  auto element = [&](int k) { return row ? m.at(fixed, k) : m.at(k, fixed); };
  Ext norm = kExtZero;
  for (int k = 0; k < n; k++) {
    Ext x = RealToExt(element(k));
    ExtMul(x, x);
    ExtAdd(norm, x);
  }
  ExtSqrt(norm);
  if (norm.is_zero()) return;
  for (int k = 0; k < n; k++) {
    uint64_t v = ExtToReal(ext_div(RealToExt(element(k)), norm));
    row ? m.set(fixed, k, v) : m.set(k, fixed, v);
  }
}

}  // namespace

// M must be square: zeros with 1.0 on the whole diagonal.
void op_mat_identity() {
  Matrix m = matrix_operand(slot());
  if (!m.square()) raise(kErrMatrix);
  for_all_elements(m, [&](int i, int j) { m.set(i, j, i == j ? kRealOne : 0); });
  drop_slots();
}

void op_mat_abs() { change_bits(kRealSign, 0); }
void op_mat_neg() { change_bits(0, kRealSign); }

// M, x: every element := element * x.
void op_mat_scale() {
  Matrix m = matrix_operand(slot(1));
  uint64_t x = slot_bits(slot());
  for_all_elements(m, [&](int i, int j) { m.set(i, j, real_mul(m.at(i, j), x)); });
  drop_slots(2);
}

// M, x: every element of the base range := x + element.
void op_mat_add_scalar() {
  Matrix m = matrix_operand(slot(1));
  uint64_t x = slot_bits(slot());
  for_base_range(m, [&](int i, int j) { m.set(i, j, real_add(x, m.at(i, j))); });
  drop_slots(2);
}

void op_mat_add() { add_or_subtract(false); }
void op_mat_sub() { add_or_subtract(true); }

// M, mode: mode 0 clears the elements above the diagonal (second index
// greater), any other mode those below it.
void op_mat_triangle() {
  Matrix m = matrix_operand(slot(1));
  if (!m.square()) raise(kErrMatrixNotSquare);
  bool upper = small_int_operand(slot()) == 0;
  for_all_elements(m, [&](int i, int j) {
    if (upper ? j > i : i > j) m.set(i, j, 0);
  });
  drop_slots(2);
}

// A, B: A := the transpose of B.  B is read from a copy when it is A itself.
void op_mat_transpose() {
  Matrix a = matrix_operand(slot(1)), b = matrix_operand(slot());
  require_two_dimensions(a);
  require_two_dimensions(b);
  if (a.rows != b.cols || a.cols != b.rows) raise(kErrMatrixNotSquare);
  if (a.seg == b.seg) {
    TempBlock copy(8 * b.count());
    Matrix source = b;
    source.seg = copy.seg();
    copy_far(far_ptr(source.seg, 0), far_ptr(b.seg, 0), 8 * b.count());
    for_all_elements(source, [&](int i, int j) { a.set(j, i, source.at(i, j)); });
  } else {
    for_all_elements(b, [&](int i, int j) { a.set(j, i, b.at(i, j)); });
  }
  drop_slots(2);
}

// M, mode: a vector, or each row (mode 0) or column of a matrix, scaled to
// Euclidean length 1.
void op_mat_normalize() {
  Matrix m = matrix_operand(slot(1));
  bool rows = !m.vector && small_int_operand(slot()) == 0;
  if (rows) {
    for (int i = 0; i < m.rows; i++) normalize_line(m, i, true);
  } else {
    for (int j = 0; j < m.cols; j++) normalize_line(m, j, false);
  }
  drop_slots(2);
}

}  // namespace qel
