// Channel opcodes: closing, selecting channels with their saved print
// columns, and what a channel holds.
#include "machine/errors.h"
#include "machine/machine.h"
#include "screen/output.h"
#include "system/channels.h"
#include "values/file_names.h"
#include "system/line_input.h"
#include "system/record_files.h"
#include "system/streams.h"
#include "values/string_heap.h"

namespace qel {

namespace {


// The stream mode of an open-mode letter, or null.
const char* stream_mode(uint8_t letter) {
  switch (letter & 0xDF) {
    case 'A': return "ab";
    case 'I': return "rb";
    case 'O': return "wb";
    case 'U':
    case 'R': return "rb+";
    default: return nullptr;
  }
}

// Mode "R" reads and writes at any position, and makes a missing file first.
Stream open_file(FarPtr name, uint8_t letter) {
  Stream s = stream_open(name, stream_mode(letter));
  if (s || (letter & 0xDF) != 'R') return s;
  s = stream_open(name, "ab+");
  if (!s) return 0;
  stream_close(s);
  return stream_open(name, "rb+");
}

void select(int16_t selected, int16_t entry) {
  saved_column(selected_channel) = uint8_t(printColumn);
  selected_channel = selected;
  printColumn = saved_column(selected);
  outputChannel = entry;
}

}  // namespace

// 555: mode, n, name, record length → ; the channel becomes the output
// channel (a failed open leaves it as it was).
void op_open_channel() {
  uint16_t record_length = uint16_t(pop_int());
  FarPtr name = pop_far();
  int32_t n = pop_int();
  uint8_t letter = uint8_t(pop_int());
  if (n < 0 || n >= kChannelCount) raise(kErrWrongFile);
  if (channel_entry(n)) raise(kErrAlreadyOpen);
  int16_t device;
  {
    StringBytes text(name);
    device = device_code(text.data(), text.size());
  }
  if (device) {
    ReleaseTemp(name);
    set_channel_entry(n, device);
    outputChannel = device;
    return;
  }
  if (!stream_mode(letter)) raise(kErrOpenMode);
  Stream s = open_file(dos_name_arg(name), letter);
  if (!s) raise(-stream_error());
  set_channel_entry(n, s);
  if ((letter & 0xDF) == 'R') {
    try {
      give_record_buffer(n, record_length);
    } catch (const RunError&) {  // no record buffer: the channel does not stay half open
      set_channel_entry(n, 0);
      stream_close(s);
      throw;
    }
  }
  outputChannel = s;
}

// 553: n → ; a number out of range is no channel and closes nothing.
void op_close_channel() {
  int32_t n = pop_int();
  if (n < 0 || n >= kChannelCount) return;
  release_record_buffer(n);
  int16_t entry = channel_entry(n);
  set_channel_entry(n, 0);
  if (entry <= 0) return;
  if (outputChannel == entry) outputChannel = kChannelScreen;  // never a closed stream
  if (!stream_close(entry)) raise(-stream_error());
}

// 554.
void op_close_all() { close_all_channels(); }

// 556: n → .
void op_select_channel() {
  uint16_t n = uint16_t(pop_int());
  saved_column(selected_channel) = uint8_t(printColumn);
  if (n >= kChannelCount) raise(kErrWrongFile);
  selected_channel = int16_t(n);
  printColumn = saved_column(selected_channel);
  if (!channel_entry(n)) raise(kErrNotOpened);
  outputChannel = channel_entry(n);
}

// 557: the screen again; items left from a keyboard line are dropped.
void op_select_screen() {
  select(kSelectedScreen, kChannelScreen);
  clear_pending_line();
}

// 1018.
void op_select_printer() { select(kSelectedPrinter, kPrinterHandle); }

// 1025, 1026: → integer.
void op_screen_column() {
  push_int(selected_channel == kSelectedScreen ? printColumn : saved_column(kSelectedScreen));
}
void op_printer_column() {
  push_int(selected_channel == kSelectedPrinter ? printColumn : saved_column(kSelectedPrinter));
}

// 1035: n → integer: the DOS handle of a file, the code of a device, or 0.
void op_channel_handle() {
  uint16_t n = uint16_t(slot_int(slot()));
  int16_t entry = n < kChannelCount ? channel_entry(n) : 0;
  set_slot_int(slot(), entry > 0 ? stream_handle(entry) & 0xFF : entry);
}

}  // namespace qel
