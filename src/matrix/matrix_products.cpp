// Matrix products, dot products and bilinear forms.  Every sum of products
// is accumulated in the extended format and rounded to a real once.
#include "machine/dispatch.h"
#include "machine/machine.h"
#include "matrix/matrix.h"
#include "numbers/extended.h"
#include "numbers/real.h"

namespace qel {

namespace {

// The sum over k = base ... end - 1 of x(k) * y(k); 0 for an empty range.
template <typename X, typename Y> uint64_t dot(int end, X x, Y y) {
  Ext sum = kExtZero;
  for (int k = matrix_base; k < end; k++) ExtAdd(sum, ext_mul(RealToExt(x(k)), RealToExt(y(k))));
  return ExtToReal(sum);
}

void require_extents(bool match) {
  if (!match) raise(kErrMatrixProduct);
}

void vector_times_matrix(const Matrix& d, const Matrix& a, const Matrix& b) {
  require_extents(a.rows == b.rows && d.rows == b.cols);
  for (int j = matrix_base; j < d.rows; j++)
    d.set(j, 0, dot(a.rows, [&](int i) { return a.at(i, 0); }, [&](int i) { return b.at(i, j); }));
}

void matrix_times_vector(const Matrix& d, const Matrix& a, const Matrix& b) {
  require_extents(b.rows == a.cols && d.rows == a.rows);
  for (int i = matrix_base; i < d.rows; i++)
    d.set(i, 0, dot(a.cols, [&](int j) { return a.at(i, j); }, [&](int j) { return b.at(j, 0); }));
}

// The outer product, element by element in real arithmetic.
void vector_times_vector(const Matrix& d, const Matrix& a, const Matrix& b) {
  require_extents(d.rows == a.rows && d.cols == b.rows);
  for (int j = matrix_base; j < d.cols; j++)
    for (int i = matrix_base; i < d.rows; i++) d.set(i, j, real_mul(a.at(i, 0), b.at(j, 0)));
}

void matrix_times_matrix(const Matrix& d, const Matrix& a, const Matrix& b) {
  require_extents(d.rows == a.rows && a.cols == b.rows && b.cols == d.cols);
  for (int j = matrix_base; j < d.cols; j++)
    for (int i = matrix_base; i < d.rows; i++)
      d.set(i, j, dot(a.cols, [&](int k) { return a.at(i, k); }, [&](int k) { return b.at(k, j); }));
}

}  // namespace

// D, A, B: D := A x B over the base range.  D is written while A and B are
// read, so it must be another array than both.
void op_mat_mul() {
  Matrix d = matrix_operand(slot(2)), a = matrix_operand(slot(1)), b = matrix_operand(slot());
  if (d.vector && a.vector && !b.vector) vector_times_matrix(d, a, b);
  else if (d.vector && !a.vector && b.vector) matrix_times_vector(d, a, b);
  else if (!d.vector && a.vector && b.vector) vector_times_vector(d, a, b);
  else if (!d.vector && !a.vector && !b.vector) matrix_times_matrix(d, a, b);
  else raise(kErrMatrixNotSquare);  // no shape of A fits those of D and B
  drop_slots(3);
}

// A, B (vectors of one extent) -> their dot product.
void op_mat_dot() {
  Matrix a = matrix_operand(slot(1)), b = matrix_operand(slot());
  require_extents(a.vector && b.vector && a.rows == b.rows);
  uint64_t result = dot(a.rows, [&](int i) { return a.at(i, 0); }, [&](int i) { return b.at(i, 0); });
  drop_slots();
  set_slot_bits(slot(), result);
}

// A, M, V -> the sum over i, j of A(i) * M(i, j) * V(j): first the vector
// T = M x V (rounded to reals in a scratch block), then A . T.
void op_mat_bilinear() {
  Matrix a = matrix_operand(slot(2)), m = matrix_operand(slot(1)), v = matrix_operand(slot());
  require_extents(a.vector && !m.vector && v.vector && a.rows == m.rows && v.rows == m.cols);
  TempBlock block(8u * m.rows);
  Matrix t{block.seg(), m.rows, 1, true};
  matrix_times_vector(t, m, v);
  uint64_t result = dot(a.rows, [&](int i) { return a.at(i, 0); }, [&](int i) { return t.at(i, 0); });
  drop_slots(2);
  set_slot_bits(slot(), result);
}

}  // namespace qel
