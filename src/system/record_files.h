// Random-access record files: the record buffers of channels opened with
// mode "R", and their field tables.
#pragma once

#include <cstdint>

namespace qel {

constexpr int kRecordBufferCount = 16;

// Gives channel n a record buffer of record length `length` (error 90 when
// all 16 are in use, -8 when its field table cannot be had).
void give_record_buffer(int n, uint16_t length);
// Releases channel n's record buffer, if it has one.
void release_record_buffer(int n);
void release_all_record_buffers();
// Forgets every buffer (a fresh PC: the memory behind them is gone).
void reset_record_buffers();

}  // namespace qel
