// Record buffers and the record opcodes: a record is described once as a
// list of fields (string variables or pieces of memory) and read or written
// whole at a record number.
#include "system/record_files.h"

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "machine/run_time_state.h"
#include "pc/dos_drives.h"
#include "pc/memory.h"
#include "screen/output.h"
#include "system/channels.h"
#include "values/file_names.h"
#include "system/streams.h"
#include "values/string_heap.h"

namespace qel {

namespace {

constexpr uint16_t kFieldTableBytes = 128;
constexpr uint16_t kFieldEntryBytes = 6;
constexpr uint16_t kMaxFields = 21;
constexpr uint16_t kMemoryField = 0x8000;

struct RecordBuffer {
  uint16_t length = 0;      // record length
  uint16_t used = 0;        // bytes the fields describe
  uint16_t table_size = 0;  // bytes of field entries
  uint16_t table = 0;       // segment of the 128-byte field table
};

RecordBuffer buffers[kRecordBufferCount + 1];  // 1..16
uint16_t buffer_map;                           // bit i-1: buffer i in use
uint8_t channel_buffer[kChannelCount];
int current_buffer;
KEPT_WITH_THE_RUN(buffers);
KEPT_WITH_THE_RUN(buffer_map);
KEPT_WITH_THE_RUN(channel_buffer);
KEPT_WITH_THE_RUN(current_buffer);

void release_buffer(int i) {
  buffer_map = uint16_t(buffer_map & ~(1u << (i - 1)));
  far_release(buffers[i].table);
  buffers[i] = RecordBuffer();
}

// The buffer the last record-channel select chose, which must still be
// there; fields are added to it whatever the output channel is now.
RecordBuffer& selected_buffer() {
  if (current_buffer == 0 || !(buffer_map & (1u << (current_buffer - 1)))) raise(kErrRandomIo);
  return buffers[current_buffer];
}

// The selected buffer for a seek or transfer, which works on the stream in
// the output channel.
RecordBuffer& current_record() {
  if (outputChannel <= 0) raise(kErrRandomIo);
  return selected_buffer();
}

void add_field(uint16_t length, FarPtr where, bool memory) {
  RecordBuffer& b = selected_buffer();
  if (length == 0 || (length & kMemoryField) || uint32_t(b.used) + length > b.length ||
      b.table_size >= kMaxFields * kFieldEntryBytes)
    raise(kErrRandomIo);
  poke16(b.table, b.table_size, memory ? uint16_t(length | kMemoryField) : length);
  poke32(b.table, uint16_t(b.table_size + 2), where);
  b.table_size = uint16_t(b.table_size + kFieldEntryBytes);
  b.used = uint16_t(b.used + length);
}

// A string field moves the variable's current text, which must have
// exactly the field's length.
bool string_field_text(FarPtr owner, uint16_t length, FarPtr* text) {
  if (string_length(owner) != length) return false;
  *text = string_chars(owner);
  return true;
}

// A variable that has the field's length keeps its text; otherwise it
// gets blanks until a record is read.
void size_string_field(FarPtr owner, uint16_t length) {
  if (string_length(owner) == length) return;
  ResizeOwnedString(owner, length);
  fill_block(far_seg(string_chars(owner)), far_off(string_chars(owner)), ' ', length);
}

constexpr size_t kBlockFileNameMax = 200;
constexpr uint16_t kLoadUnit = 1024, kLoadUnits = 1024;

// A block file that cannot be opened is error 88, unless there was no
// memory for its stream.
Stream open_block_file(FarPtr name, const char* mode) {
  Stream s = stream_open(dos_name_arg(name, kDsLineBuffer, kBlockFileNameMax), mode);
  if (!s) raise(stream_error() == kDosOutOfMemory ? kErrOutOfMemory : kErrBlockFile);
  return s;
}

}  // namespace

void give_record_buffer(int n, uint16_t length) {
  if (buffer_map == 0xFFFF) raise(kErrRandomIo);
  int i = 1;
  while (buffer_map & (1u << (i - 1))) i++;
  uint16_t table = far_alloc(kFieldTableBytes);
  if (!table) raise(kErrOutOfMemory);
  buffer_map = uint16_t(buffer_map | 1u << (i - 1));
  buffers[i] = RecordBuffer{length, 0, 0, table};
  channel_buffer[n] = uint8_t(i);
}

void release_record_buffer(int n) {
  if (int i = channel_buffer[n]) release_buffer(i);
  channel_buffer[n] = 0;
}

void release_all_record_buffers() {
  for (int i = 1; i <= kRecordBufferCount; i++)
    if (buffer_map & (1u << (i - 1))) release_buffer(i);
  buffer_map = 0;
  for (auto& b : channel_buffer) b = 0;
}

void reset_record_buffers() {
  for (auto& b : buffers) b = RecordBuffer();
  for (auto& b : channel_buffer) b = 0;
  buffer_map = 0;
  current_buffer = 0;
}

// 916, 1002: n → ; the record opcodes work on channel n.
void op_select_record_channel() {
  uint16_t n = uint16_t(pop_int());
  if (n >= kChannelCount || !channel_buffer[n]) raise(kErrRandomIo);
  outputChannel = channel_entry(n);
  current_buffer = channel_buffer[n];
}

// 917: length, far address → .
void op_field_memory() {
  FarPtr where = pop_far();
  add_field(uint16_t(pop_int()), where, true);
}

// 918: length, string reference → ; the variable gets exactly that length.
void op_field_string() {
  FarPtr owner = pop_far();
  uint16_t length = uint16_t(pop_int());
  add_field(length, owner, false);
  size_string_field(owner, length);
}

// 919: record number → ; positions at number × record length.
void op_seek_record() {
  uint32_t number = uint32_t(pop_int());
  RecordBuffer& b = current_record();
  stream_seek(outputChannel, int64_t(uint32_t(number * b.length)), 0);
}

namespace {

// Moves one record between the file and its fields.
void transfer_record(bool put) {
  RecordBuffer& b = current_record();
  if (b.used != b.length) raise(kErrRandomIo);
  for (uint16_t at = 0; at < b.table_size; at = uint16_t(at + kFieldEntryBytes)) {
    uint16_t word = peek16(b.table, at);
    uint16_t length = word & ~kMemoryField;
    FarPtr where = peek32(b.table, uint16_t(at + 2));
    if (!(word & kMemoryField) && !string_field_text(where, length, &where)) raise(kErrRandomIo);
    bool complete = put ? stream_write_far(outputChannel, where, length)
                        : stream_read(outputChannel, where, length) == length;
    if (!complete) raise(kErrRandomIo);
  }
}

}  // namespace

void op_get_record() { transfer_record(false); }
void op_put_record() { transfer_record(true); }

// 592: name, far address, length → ; the file holds exactly those bytes.
void op_save_block_file() {
  uint16_t length = uint16_t(pop_int());
  FarPtr from = pop_far();
  Stream s = open_block_file(pop_far(), "wb");
  bool written = length != 0 && stream_write_far(s, from, length);
  if (!stream_close(s) || !written) raise(kErrBlockFile);
}

// 593: name, far address → ; the whole file (at most 1 MB) from the address
// on, in units of 1 KB that advance across segment ends.
void op_load_block_file() {
  FarPtr to = pop_far();
  Stream s = open_block_file(pop_far(), "rb");
  for (uint16_t unit = 0; unit < kLoadUnits; unit++) {
    if (stream_read(s, to, kLoadUnit) < kLoadUnit) break;
    to = far_ptr(uint16_t(far_seg(to) + kLoadUnit / 16), far_off(to));
  }
  stream_close(s);
}

}  // namespace qel
