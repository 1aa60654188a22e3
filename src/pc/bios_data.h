// The BIOS data area at 0040:0000 and the BIOS tick clock.
#pragma once

#include <cstdint>

#include "pc/pc_clock.h"

namespace qel {

// Offsets in segment 0040h.
constexpr uint16_t kBdaSerialPorts = 0x00;     // 4 words, I/O addresses of COM1-COM4
constexpr uint16_t kBdaPrinterPorts = 0x08;    // 4 words, I/O addresses of LPT1-LPT4
constexpr uint16_t kBdaEquipment = 0x10;       // word
constexpr uint16_t kBdaMemoryKb = 0x13;        // word, conventional memory in KB
constexpr uint16_t kBdaKeyboardFlags = 0x17;   // byte: bit 0 right shift, 1 left shift, 2 ctrl, 3 alt
constexpr uint16_t kBdaKeyboardFlags2 = 0x18;
constexpr uint16_t kBdaKeyHead = 0x1A;         // word, offset in 0040h of the next key
constexpr uint16_t kBdaKeyTail = 0x1C;         // word, offset where the next key goes
constexpr uint16_t kBdaKeyBuffer = 0x1E;       // 16 words
constexpr uint16_t kBdaKeyBufferEnd = 0x3E;
constexpr uint16_t kBdaVideoMode = 0x49;       // byte
constexpr uint16_t kBdaColumns = 0x4A;         // word
constexpr uint16_t kBdaPageSize = 0x4C;        // word, bytes
constexpr uint16_t kBdaPageStart = 0x4E;       // word
constexpr uint16_t kBdaCursorPos = 0x50;       // 8 words, column low / row high
constexpr uint16_t kBdaCursorShape = 0x60;     // word
constexpr uint16_t kBdaActivePage = 0x62;      // byte
constexpr uint16_t kBdaCrtcPort = 0x63;        // word: 3D4h colour, 3B4h mono
constexpr uint16_t kBdaModeControl = 0x65;     // byte
constexpr uint16_t kBdaTicks = 0x6C;           // dword, ticks since midnight
constexpr uint16_t kBdaMidnight = 0x70;        // byte, set when the count passed midnight
constexpr uint16_t kBdaPrinterTimeOuts = 0x78; // 4 bytes
constexpr uint16_t kBdaSerialTimeOuts = 0x7C;  // 4 bytes
constexpr uint16_t kBdaKeyBufStart = 0x80;     // word, offset of the key buffer
constexpr uint16_t kBdaKeyBufEnd = 0x82;       // word
constexpr uint16_t kBdaRowsMinus1 = 0x84;      // byte
constexpr uint16_t kBdaCharHeight = 0x85;      // word
constexpr uint16_t kBdaEgaInfo = 0x87;         // byte
constexpr uint16_t kBdaEgaSwitches = 0x88;     // byte

constexpr uint8_t kKeyRightShift = 0x01, kKeyLeftShift = 0x02, kKeyCtrl = 0x04, kKeyAlt = 0x08;

// One day of ticks: 1573040 at 1193180 / 65536 Hz, as the BIOS counts.
constexpr uint32_t kTicksPerDay = 0x1800B0;

// The tick count follows the PC's clock (pc/pc_clock.h).  The host may put
// another source of time in its place (host/host_clock.h: the virtual
// clock), as it supplies the keys; the count is then set afresh from it,
// as at boot, so no midnight is counted for the change.
void set_tick_source(TimeSource* source);

// Fills the data area for a PC with 640 KB, an 80 x 25 colour text screen
// and an empty key buffer, and sets the tick count from the clock.
void bios_data_init();

// Brings the tick count at 0040:006C up to date with the clock (ticks
// since midnight); sets the midnight flag when a day has passed since
// the last update.  Every reader of the count calls this first.
void bios_update_ticks();

// The clock was set: the count follows it at once, and no midnight is
// counted for the jump.
void bios_clock_was_set();

// The tick count, updated.
uint32_t bios_ticks();
// Milliseconds until the count next changes, rounded up.
int bios_ms_to_next_tick();

}  // namespace qel
