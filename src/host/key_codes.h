// The PC keyboard as the BIOS reports it: which key code (scan code in the
// high byte, character in the low byte) a key gives with Shift, Ctrl or Alt
// held, and the key code of a typed character.  Every back-end, the key
// decoder of the terminal and the input script map their keys through here.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// Modifier keys held, as bits.
enum KeyMods : uint8_t {
  kModShift = 0x01,  // either Shift
  kModCtrl = 0x02,
  kModAlt = 0x04,
  kModLeftShift = 0x08,  // which Shift, for the BIOS flag byte
  kModRightShift = 0x10,
};

// Scan codes (set 1) of the keys without a character of their own.
enum PcScan : uint8_t {
  kScanEsc = 0x01, kScanBackspace = 0x0E, kScanTab = 0x0F, kScanEnter = 0x1C, kScanSpace = 0x39,
  kScanF1 = 0x3B, kScanF10 = 0x44, kScanF11 = 0x57, kScanF12 = 0x58,
  kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B, kScanCenter = 0x4C,
  kScanRight = 0x4D, kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51, kScanIns = 0x52, kScanDel = 0x53,
  kScanPadEnter = 0xE0,  // the keypad's Enter (the BIOS reports it as E0h)
};

// The key code of the key with scan code `scan` (a US keyboard's key for
// the printable keys) with `mods` held; 0 when the BIOS gives none for that
// combination (Ctrl with most digits, for example).
uint16_t bios_key(uint8_t scan, uint8_t mods);

// The key code of a character typed as text (code page 437): the US
// keyboard's key that gives it, or scan code 0 for characters no key gives
// (typed with Alt and the keypad on the PC).
uint16_t key_for_char(uint8_t c);

// The scan code of the US keyboard key that types the ASCII character c
// (unshifted or shifted), or 0.
uint8_t scan_for_char(uint8_t c);

// Code page 437 for a Unicode character, or -1 when it has none.
int unicode_to_cp437(uint32_t code_point);

// Key names of the input script and the key decoder ("Enter", "F1", "Up",
// "a", ...), with optional "Shift+", "Ctrl+", "Alt+" prefixes, or a key
// code written as 0xSSCC.  False for a name that is no key.
bool key_from_name(const std::string& name, uint16_t* key);

}  // namespace qel
