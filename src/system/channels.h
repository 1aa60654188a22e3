// File channels 0-99: the channel table, the selected channel with the
// saved print columns, the file branch of OutputChars and the channel read
// primitive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

constexpr int kChannelCount = 100;

// Device codes: what a channel entry or outputChannel holds for a device.
constexpr int16_t kDeviceCon = -1;
constexpr int16_t kDeviceVid = -2;
constexpr int16_t kDeviceLpt1 = -3;  // .. -6 LPT4:
constexpr int16_t kDeviceLpt4 = -6;
constexpr int16_t kDeviceCom1 = -7;  // .. -10 COM4:
constexpr int16_t kDeviceCom4 = -10;
constexpr int16_t kDeviceMon = -11;

// The device OP_SELECT_PRINTER selects.
constexpr int16_t kPrinterHandle = kDeviceLpt1;

// Selected channel number: -1 the screen, -2 the printer, 0..99 a channel.
constexpr int16_t kSelectedScreen = -1;
constexpr int16_t kSelectedPrinter = -2;
extern int16_t selected_channel;
// The print column of a selected channel number while another is selected.
uint8_t& saved_column(int16_t selected);

// 1 while OP_READ_STRING_LINES reads: the end of a file gives kEndMarker
// rather than error 62.
extern uint8_t end_allowed;
constexpr int kEndMarker = -1;

// The entry of channel n (0 closed, > 0 a stream, < 0 a device code).
int16_t channel_entry(int n);
void set_channel_entry(int n, int16_t entry);

// The device code a name selects ("CON:", "LPT2:", "com1:..."), or 0.
int16_t device_code(const uint8_t* name, size_t length);

// Channel n for the opcodes that read from a named channel: error 21 for
// n >= 100 (its low word, unsigned), 24 for a closed channel.
int16_t open_channel_entry(int32_t n);

// Reads one character from a channel entry: 0-255, or kEndMarker at the
// end of a file while end_allowed is 1 (else error 62).
int channel_read_char(int16_t entry);

// OutputChars for a file stream, and the column count all files and
// devices other than the screen keep.
void write_file_channel(int16_t stream, const uint8_t* chars, size_t count);
void count_device_columns(const uint8_t* chars, size_t count);

// Closes every channel and releases every record buffer (failures ignored).
void close_all_channels();

// The end of the process: every channel closed and every byte written out.
void close_channels_at_exit();

// Fresh channel state for a new PC (nothing is closed: it is gone).
void channels_init();

}  // namespace qel
