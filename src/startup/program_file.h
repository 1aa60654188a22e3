// The program file: a 20-byte header, 22 table-size records, an optional DT
// block, module records tagged PR or PS, and the end tag EP.  All numbers
// are 16-bit little-endian words.
#pragma once

#include <cstdint>

namespace qel {

constexpr int kHeaderSize = 20;
constexpr uint8_t kHeader[kHeaderSize] = {'Q', 'E', 'L', '-', 'B', 'A', 'S', 'I', 'C', ' ',
                                          'M', 'S', '-', 'D', 'O', 'S', 0x1A, 0x01, 0x01, 0x01};

constexpr int kTableCount = 22;
// Element sizes of tables A to V, fixed by the run time.
constexpr uint8_t kElementSize[kTableCount] = {8, 4, 1, 2, 1, 4, 16, 16, 16, 16, 16,
                                               16, 4, 2, 8, 8, 8, 8, 8, 4, 4, 16};
enum TableId : uint8_t {
  TABLE_A, TABLE_B, TABLE_C, TABLE_D, TABLE_E, TABLE_F, TABLE_G, TABLE_H, TABLE_I, TABLE_J, TABLE_K,
  TABLE_L, TABLE_M, TABLE_N, TABLE_O, TABLE_P, TABLE_Q, TABLE_R, TABLE_S, TABLE_T, TABLE_U, TABLE_V,
};

constexpr int kDtBlockSize = 26;
constexpr int kStatementEntrySize = 6;

// In-memory block sizes; both must stay below 32768 bytes.
constexpr uint32_t code_block_size(uint32_t code_length) { return (code_length + 71) & ~uint32_t(0x3F); }
constexpr uint32_t statement_table_size(uint32_t count) { return ((count + 31) & ~uint32_t(0x0F)) * kStatementEntrySize; }
constexpr uint32_t kMaxBlockSize = 0x7FFF;

}  // namespace qel
