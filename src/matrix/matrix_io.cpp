// Matrices printed to the current output channel, and filled from DATA
// items or input items.
#include <string>

#include "machine/dispatch.h"
#include "machine/machine.h"
#include "matrix/matrix.h"
#include "numbers/number_text.h"
#include "screen/output.h"
#include "system/channel_output.h"
#include "values/arrays.h"

namespace qel {

namespace {

// One line of elements (fixed, base ...) or (base ..., 0), separated by
// commas, each in the general conversion (decimals 0) or the fixed one.
void print_line(const Matrix& m, int fixed, int32_t width, int32_t decimals) {
  int end = m.vector ? m.rows : m.cols;
  for (int k = matrix_base; k < end; k++) {
    if (k > matrix_base) OutputChar(',');
    uint64_t x = m.vector ? m.at(k, 0) : m.at(fixed, k);
    std::string text;
    if (decimals == 0) {
      char buffer[kFormatRealMax];
      text.assign(buffer, FormatReal(x, buffer));
    } else {
      text = FormatRealFixed(x, width, decimals);
    }
    OutputText(text);
  }
  op_PrintNewline();
}

// Every element of the base range takes the real that `read_item` pushes,
// one first index at a time.
void fill_from_items(void (*read_item)()) {
  Matrix m = matrix_operand(slot());
  for (int i = matrix_base; i < m.rows; i++)
    for (int j = m.first_col(); j < m.cols; j++) {
      read_item();
      m.set(i, j, pop_bits());
    }
  drop_slots();
}

}  // namespace

// M, p, q: the base range, a line per first index; arrays of one element
// per line or fewer, and of more than two dimensions, print nothing.
void op_mat_print() {
  int32_t width = slot_int(slot(1)), decimals = slot_int(slot());
  if (array_dimensions(array_ref_descriptor(slot(2))) <= 2) {
    Matrix m = matrix_operand(slot(2));
    if (m.vector && m.rows > 1) print_line(m, 0, width, decimals);
    if (!m.vector && m.rows > 1 && m.cols > 1)
      for (int r = matrix_base; r < m.rows; r++) print_line(m, r, width, decimals);
  }
  drop_slots(3);
}

// M: filled from DATA items, read as OP_READ_NUM reads them.
void op_mat_read() { fill_from_items(op_read_num); }

// M: filled from input items, read as OP_INPUT_ITEM_REAL reads them.
void op_mat_input() { fill_from_items(op_input_item_real); }

}  // namespace qel
