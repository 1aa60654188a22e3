// Block copies between matrices and vectors, straight or transposed,
// clipped to both arrays.
#include <algorithm>
#include <vector>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "matrix/matrix.h"

namespace qel {

namespace {

// A start index operand: 0 or negative means the matrix base.
int start_index(const uint8_t* s) {
  int v = small_int_operand(s);
  return v <= 0 ? matrix_base : v;
}

// One end of a copy: its matrix and the first element's indices (a
// vector's second index is always 0).
struct BlockEnd {
  Matrix m;
  int r, c;
};

BlockEnd block_end(const uint8_t* row, const uint8_t* col, const uint8_t* matrix) {
  Matrix m = matrix_operand(matrix);
  return {m, start_index(row), m.vector ? 0 : start_index(col)};
}

// rB, cB, B, rA, cA, A, h, w.  B(rB + i, cB + j) := A(rA + i, cA + j), or
// A(rA + j, cA + i) transposed, for i < ni and j < nj, clipped so that
// every element read and written lies in its array.  The source is read
// whole before anything is written, so a block may overlap itself.
void copy_block(bool transposed) {
  BlockEnd b = block_end(slot(7), slot(6), slot(5)), a = block_end(slot(4), slot(3), slot(2));
  int h = small_int_operand(slot(1)), w = small_int_operand(slot());
  bool matrices = !a.m.vector && !b.m.vector;
  // How many steps of i and j each case takes.
  int ni = h, nj = matrices ? w : 1;
  if (transposed) {
    ni = matrices ? h : !a.m.vector ? w : 1;
    nj = matrices || !b.m.vector ? w : 1;
    if (a.m.vector && b.m.vector) ni = nj = 1;
  }
  int a_rows_step = transposed ? a.m.cols - a.c : a.m.rows - a.r;  // room along i in A
  int a_cols_step = transposed ? a.m.rows - a.r : a.m.cols - a.c;  // room along j in A
  ni = std::min({ni, b.m.rows - b.r, a_rows_step});
  nj = std::min({nj, b.m.cols - b.c, a_cols_step});
  if (ni > 0 && nj > 0) {
    std::vector<uint64_t> block;
    block.reserve(size_t(ni) * nj);
    for (int i = 0; i < ni; i++)
      for (int j = 0; j < nj; j++) block.push_back(transposed ? a.m.at(a.r + j, a.c + i) : a.m.at(a.r + i, a.c + j));
    size_t n = 0;
    for (int i = 0; i < ni; i++)
      for (int j = 0; j < nj; j++) b.m.set(b.r + i, b.c + j, block[n++]);
  }
  drop_slots(8);
}

}  // namespace

void op_mat_copy_block() { copy_block(false); }
void op_mat_copy_block_t() { copy_block(true); }

}  // namespace qel
