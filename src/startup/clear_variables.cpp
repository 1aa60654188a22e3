#include "startup/clear_variables.h"

#include <initializer_list>

#include "dialogs/window_set_up.h"
#include "machine/errors.h"
#include "matrix/matrix.h"
#include "startup/symbol_tables.h"
#include "system/channels.h"
#include "values/arrays.h"
#include "values/records.h"
#include "values/string_heap.h"

namespace qel {

void clear_variables() {
  // 1. The fill switch of arcs, pies and ellipses goes off (drawing).
  // 2. Scalars, record types and record elements become zero.
  for (int t : {TABLE_A, TABLE_B, TABLE_C, TABLE_D, TABLE_E, TABLE_N, TABLE_O, TABLE_P, TABLE_Q}) clear_table(t);
  // 3. Record variables give back their storage.
  free_all_records();
  // 4. The array lower bound becomes 0; 5. every array is erased.
  array_lower_bound = 0;
  erase_all_arrays();
  // 6. String variables become the empty string; 7. the string heap is
  //    emptied down to its first segment.
  fill_empty_strings(table_seg(TABLE_F), symbol_tables[TABLE_F].current_count);
  reset_string_heap();
  // 8.
  close_all_channels();
  // 9. Handler slots, error trap and statement hook are cleared.
  clear_handler_slots();
  // 10. The matrix base becomes 1.
  reset_matrix_base();
  // 11. Window 0 becomes current and all windows are forgotten.
  forget_windows();
}

}  // namespace qel
