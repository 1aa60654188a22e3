// Binary and block transfers on channels, end of file, length, position,
// seeking and the file time stamp.
#include <vector>

#include "machine/errors.h"
#include "machine/machine.h"
#include "pc/dos_files.h"
#include "pc/interrupts.h"
#include "screen/output.h"
#include "system/channel_output.h"
#include "system/channels.h"
#include "system/device_ports.h"
#include "system/streams.h"
#include "values/string_heap.h"

namespace qel {

namespace {


// The stream of channel n, or 0 for a number out of range, a closed
// channel or a device.
Stream file_of(int32_t n) {
  uint16_t channel = uint16_t(n);
  if (channel >= kChannelCount) return 0;
  int16_t entry = channel_entry(channel);
  return entry > 0 ? entry : 0;
}

uint32_t read_bytes(int32_t n, int count) {
  int16_t entry = open_channel_entry(n);
  uint32_t value = 0;
  for (int i = 0; i < count; i++) value |= uint32_t(channel_read_char(entry) & 0xFF) << (8 * i);
  return value;
}

// One block read that must be complete: a short one is the end of the file.
void read_exactly(FarPtr to, uint16_t n) {
  size_t got = stream_read(outputChannel, to, n);
  if (stream_failed(outputChannel)) raise(-stream_error());
  if (got < n) raise(kErrEndOfFile);
}

// A serial read that a break ends stores nothing more.
void read_block_from_device(FarPtr to, uint32_t count) {
  uint16_t seg = far_seg(to), off = far_off(to);
  bool serial = outputChannel <= kDeviceCom1 && outputChannel >= kDeviceCom4;
  for (uint32_t i = 0; i < count; i++) {
    int c = serial ? serial_receive(outputChannel) : channel_read_char(outputChannel);
    if (c < 0) return;
    poke8(seg, off, uint8_t(c));
    if (++off == 0) seg = uint16_t(seg + 0x1000);
  }
}

}  // namespace

// 561: count, n → string of count & 7FFFh bytes; from a file in one block
// read that must be complete (so a count of 0 is the end of the file too).
void op_read_bytes_str() {
  int32_t n = pop_int();
  uint16_t count = uint16_t(slot_int(slot()) & 0x7FFF);
  FarPtr result = NewTempString(count);
  set_slot_far(slot(), result);
  int16_t entry = open_channel_entry(n);
  if (entry > 0) {
    size_t got = stream_read(entry, string_chars(result), count);
    if (stream_failed(entry)) raise(-stream_error());
    if (got < count || count == 0) raise(kErrEndOfFile);
    return;
  }
  for (uint16_t i = 0; i < count; i++) poke8(string_chars(result) + i, uint8_t(channel_read_char(entry)));
}

// 562: n → value (the low four bytes; the rest of the slot stays).
void op_read_bin4() { set_slot_int(slot(), int32_t(read_bytes(slot_int(slot()), 4))); }
// 563: n → integer, sign-extended.
void op_read_bin2() { set_slot_int(slot(), int16_t(read_bytes(slot_int(slot()), 2))); }
// 564: n → integer 0..255.
void op_read_bin1() { set_slot_int(slot(), int32_t(read_bytes(slot_int(slot()), 1))); }

// 590: far address, count → ; from the selected channel, in 32 KB blocks.
void op_read_block() {
  uint32_t count = uint32_t(pop_int());
  FarPtr to = pop_far();
  if (outputChannel <= 0) return read_block_from_device(to, count);
  for (uint32_t i = 0; i < 2 * (count >> 16); i++) {
    read_exactly(to, 0x8000);
    to = far_ptr(uint16_t(far_seg(to) + 0x800), far_off(to));
  }
  if (uint16_t rest = uint16_t(count)) read_exactly(to, rest);
}

// 591: far address, count → ; the low 16 bits of count, through OutputChars.
void op_write_block() {
  uint16_t count = uint16_t(pop_int());
  FarPtr from = pop_far();
  std::vector<uint8_t> bytes(count);
  read_block(far_seg(from), far_off(from), bytes.data(), count);
  if (count) OutputChars(bytes.data(), count);
}

// 977: n → -1 at the end of the file, 0 otherwise; -2 for n >= 100.
void op_channel_eof() {
  uint16_t n = uint16_t(slot_int(slot()));
  Stream s = file_of(n);
  int32_t result = 0;
  if (n >= kChannelCount) {
    result = -2;
  } else if (s && !stream_has_buffered_input(s)) {
    int c = stream_getc(s);
    if (c < 0) result = -1;
    else stream_ungetc(s, uint8_t(c));
  }
  set_slot_int(slot(), result);
}

// 976: n → length of the file; 0 if n is no open file.
void op_channel_length() {
  Stream s = file_of(slot_int(slot()));
  uint32_t length = 0;
  if (s) {
    uint32_t at = stream_tell(s);
    if (stream_seek(s, 0, 2)) length = stream_tell(s);
    stream_seek(s, at, 0);
  }
  set_slot_int(slot(), int32_t(length));
}

// 559: n → position in the file; 0 if n is no open file.
void op_channel_position() {
  Stream s = file_of(slot_int(slot()));
  set_slot_int(slot(), s ? int32_t(stream_tell(s)) : 0);
}

// 558: position → ; a negative position counts from the end.
void op_seek_absolute() {
  int32_t position = pop_int();
  if (outputChannel > 0) stream_seek(outputChannel, position, position >= 0 ? 0 : 2);
}

// 565: offset → ; from the current position.
void op_seek_relative() {
  int32_t offset = pop_int();
  if (outputChannel > 0) stream_seek(outputChannel, offset, 1);
}

// 1041: n → ; the file's date and time become now (the buffer is not flushed).
void op_touch_file() {
  Stream s = file_of(pop_int());
  if (!s) return;
  Regs r;
  r.ax = 0x2C00;
  call_interrupt(0x21, r);
  uint16_t time = uint16_t((r.cx >> 8) * 2048 + (r.cx & 0xFF) * 32 + (r.dx >> 8) / 2);
  r.ax = 0x2A00;
  call_interrupt(0x21, r);
  uint16_t date = uint16_t((r.cx - 1980) * 512 + (r.dx >> 8) * 32 + (r.dx & 0xFF));
  r.ax = 0x5701;
  r.bx = stream_handle(s);
  r.cx = time;
  r.dx = date;
  call_interrupt(0x21, r);
}

}  // namespace qel
