/*
 * Maps channel numbers to entries whose sign tells reads and closes what they deal with: a stream,
 * a device or nothing. The channel table is shared with the opcodes through small accessors, while
 * outputChannel and printColumn belong to the screen output side and are updated here as files are
 * written and closed. channels_init must run before the first use in a new run.
 */
#include "system/channels.h"

#include "machine/errors.h"
#include "machine/run_time_state.h"
#include "pc/interrupts.h"
#include "screen/output.h"
#include "system/device_ports.h"
#include "system/record_files.h"
#include "system/streams.h"

namespace qel {

int16_t selected_channel = kSelectedScreen;
uint8_t end_allowed;
KEPT_WITH_THE_RUN(selected_channel);
KEPT_WITH_THE_RUN(end_allowed);

namespace {


int16_t table[kChannelCount];
// One column per selected channel number -2..99, kept modulo 256.
uint8_t saved_columns[kChannelCount + 2];
KEPT_WITH_THE_RUN(table);
KEPT_WITH_THE_RUN(saved_columns);

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

// Only the name is converted to capitals, so word must already be in capitals. Text after the
// prefix is ignored.
bool starts_with(const uint8_t* name, size_t length, const char* word) {
  for (size_t i = 0; word[i]; i++)
    if (i >= length || upper(name[i]) != uint8_t(word[i])) return false;
  return true;
}

}  // namespace

// The shift by 2 puts the printer (-2) at index 0, the screen (-1) at 1 and channel 99 at 101, the
// last element.
uint8_t& saved_column(int16_t selected) { return saved_columns[selected + 2]; }

int16_t channel_entry(int n) { return table[n]; }
void set_channel_entry(int n, int16_t entry) { table[n] = entry; }

int16_t device_code(const uint8_t* name, size_t length) {
  if (starts_with(name, length, "CON:")) return kDeviceCon;
  if (starts_with(name, length, "VID:")) return kDeviceVid;
  if (starts_with(name, length, "MON:")) return kDeviceMon;
  for (int digit = 1; digit <= 4; digit++) {
    char lpt[] = {'L', 'P', 'T', char('0' + digit), ':', 0};
    char com[] = {'C', 'O', 'M', char('0' + digit), ':', 0};
    // Codes fall as the digit rises: "LPT2:" gives -3 + 1 - 2 = -4, and "COM4:" gives -7 + 1 - 4 =
    // -10.
    if (starts_with(name, length, lpt)) return int16_t(kDeviceLpt1 + 1 - digit);
    if (starts_with(name, length, com)) return int16_t(kDeviceCom1 + 1 - digit);
  }
  return 0;
}

int16_t open_channel_entry(int32_t n) {
  // Only the low word counts: 65541 selects channel 5, while -1 becomes 65535 and raises.
  uint16_t channel = uint16_t(n);
  if (channel >= kChannelCount) raise(kErrWrongFile);
  if (!table[channel]) raise(kErrNotOpened);
  return table[channel];
}

int channel_read_char(int16_t entry) {
  if (entry > 0) {
    int c = stream_getc(entry);
    if (c >= 0) return c;
    // A negative result means either failure or end of file, so failure is tested first; otherwise
    // end_allowed would turn a read error into a normal end.
    if (stream_failed(entry)) raise(-stream_error());
    if (end_allowed) return kEndMarker;
    raise(kErrEndOfFile);
  }
  if (entry == kDeviceCon || entry == kDeviceVid || entry == kDeviceMon) {
    // BIOS keyboard function 0 waits for a key and returns its character in AL.
    Regs r;
    r.ax = 0x0000;
    call_interrupt(0x16, r);
    return r.al();
  }
  return read_port_device(entry);
}

void count_device_columns(const uint8_t* chars, size_t count) {
  for (size_t i = 0; i < count; i++) {
    // Backspace stops at column 0; from there "AB\bC" gives columns 1, 2, 1, 2.
    if (chars[i] == '\r') printColumn = 0;
    else if (chars[i] == '\b') printColumn = printColumn ? uint16_t(printColumn - 1) : 0;
    else printColumn++;
  }
}

void write_file_channel(int16_t stream, const uint8_t* chars, size_t count) {
  count_device_columns(chars, count);
  if (!stream_write(stream, chars, count)) raise(-stream_error());
}

void close_all_channels() {
  for (int n = kChannelCount - 1; n >= 0; n--) {
    if (table[n] > 0) {
      // Output moves back to the screen before the stream closes, so outputChannel does not keep a
      // closed stream's entry.
      if (outputChannel == table[n]) outputChannel = kChannelScreen;
      stream_close(table[n]);
    }
    table[n] = 0;
  }
  release_all_record_buffers();
}

void close_channels_at_exit() {
  // Entries are only zeroed here; the streams themselves are closed together by the last call,
  // after the record buffers are released.
  for (auto& e : table) e = 0;
  outputChannel = kChannelScreen;
  release_all_record_buffers();
  stream_close_all_at_exit();  // the channels' and those of a block file an error interrupted
}

void channels_init() {
  for (auto& e : table) e = 0;
  for (auto& c : saved_columns) c = 0;
  streams_forget();
  selected_channel = kSelectedScreen;
  end_allowed = 0;
  reset_record_buffers();
}

}  // namespace qel
