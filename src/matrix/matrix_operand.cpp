// Matrix operands, the matrix base and scratch blocks.
#include "machine/dispatch.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "matrix/matrix.h"
#include "values/arrays.h"

namespace qel {

int matrix_base = 1;
KEPT_WITH_THE_RUN(matrix_base);

void reset_matrix_base() { matrix_base = 1; }

Matrix matrix_operand(const uint8_t* slot) {
  FarPtr d = array_ref_descriptor(slot);
  if (array_ref_type(slot) != kRealArray || array_chunks(d)) raise(kErrMatrix);
  Matrix m;
  uint32_t count = 0;
  switch (array_dimensions(d)) {
    case 1:
      count = array_count_1d(d);
      m.vector = true;
      break;
    case 2:
      m.rows = array_extent(d, 1);
      m.cols = array_extent(d, 2);
      count = m.count();
      break;
    default: raise(kErrMatrix);
  }
  // One block holds at most 8191 reals; a descriptor claiming more is not
  // one the run time made.
  if (count > 0xFFFF / 8) raise(kErrMatrix);
  if (m.vector) m.rows = uint16_t(count);
  m.seg = array_storage(d);
  return m;
}

void require_two_dimensions(const Matrix& m) {
  if (m.vector) raise(kErrMatrix);
}

int16_t small_int_operand(const uint8_t* slot) { return int16_t(slot_int(slot)); }

// The base is the operand's low byte, but 0 while arrays count from
// another lower bound than 0.
void op_mat_base() {
  uint8_t n = uint8_t(pop_int());
  matrix_base = array_lower_bound ? 0 : n;
}

}  // namespace qel
