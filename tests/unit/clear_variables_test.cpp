// Clearing all variables: scalars, strings, arrays and records return to
// their initial state and give their memory back.
#include "startup/clear_variables.h"

#include <gtest/gtest.h>

#include "machine/far_memory.h"
#include "pc/dos_memory.h"
#include "pc/pc_boot.h"
#include "startup/symbol_tables.h"
#include "values/arrays.h"
#include "values/string_heap.h"

namespace qel {
namespace {

uint32_t free_paragraphs() {
  // Called for its effect, not its result: it merges neighbouring free blocks, so counts taken
  // before and after can be compared.
  dos_largest_free();
  return dos_free_paragraphs();
}

TEST(ClearVariables, EverythingReturnsToItsInitialStateAndMemoryComesBack) {
  pc_boot({});
  init_string_heap();
  clear_symbol_table_descriptors();
  // The element counts must be in place before size_symbol_tables gives the tables their memory.
  for (int t : {TABLE_B, TABLE_F, TABLE_H, TABLE_L, TABLE_N, TABLE_R}) symbol_tables[t].read_count = 4;
  size_symbol_tables();
  for (int i = 0; i < 4; i++) EXPECT_EQ(peek32(table_seg(TABLE_F), uint16_t(4 * i)), kEmptyString);
  // Taken after the tables have their memory, since clearing keeps them.
  uint32_t free_before = free_paragraphs();

  poke32(table_seg(TABLE_B), 4, 12345);
  std::string big(kMaxStringLength, 's');
  for (int i = 0; i < 4; i++) AssignString(far_ptr(table_seg(TABLE_F), uint16_t(4 * i)), new_temp_string(big));
  FarPtr ints = far_ptr(table_seg(TABLE_H), 16), strings = far_ptr(table_seg(TABLE_L), 0);
  array_lower_bound = 1;
  dimension_array_1(ints, kIntArray, 30000);
  dimension_array_1(strings, kStringArray, 10);
  AssignString(element_address(strings, kStringArray, 3), new_temp_string("element"));
  poke16(table_seg(TABLE_N), 2, 10);  // a declared type of 10 bytes ...
  uint16_t record = far_alloc(10);      // ... and a record variable holding it
  // The low word, 2, matches the type's offset in TABLE_N; above it come the size, 10, and in the
  // top word the record's segment.
  poke64(table_seg(TABLE_R), 8, uint64_t(record) << 48 | 10u << 16 | 2u);
  // No variable owns this string, yet clearing must free its space too.
  new_temp_string("a temporary");
  // Without a second heap segment, the later check for a single one would prove nothing.
  ASSERT_GE(string_heap_segment_count(), 2);

  clear_variables();
  EXPECT_EQ(peek32(table_seg(TABLE_B), 4), 0u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(peek32(table_seg(TABLE_F), uint16_t(4 * i)), kEmptyString);
  // The test set this to 1, so clearing resets the lower bound as well.
  EXPECT_EQ(array_lower_bound, 0);
  EXPECT_EQ(peek64(ints), 0u);
  EXPECT_EQ(peek64(strings), 0u);
  EXPECT_EQ(peek16(table_seg(TABLE_N), 2), 0);
  EXPECT_EQ(peek64(table_seg(TABLE_R), 8), 0u);
  EXPECT_EQ(string_heap_segment_count(), 1);
  EXPECT_EQ(string_space_free(), 0x10000u);
  EXPECT_EQ(free_paragraphs(), free_before);
}

}  // namespace
}  // namespace qel
