// Keys through the keyboard BIOS (interrupt 16h), for the key opcodes, the
// line editor and the keyboard devices.
#pragma once

#include <cstdint>

namespace qel {

// Scan codes of the keys the line editor knows.
constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanLeft = 0x4B, kScanRight = 0x4D, kScanEnd = 0x4F,
                  kScanDown = 0x50, kScanIns = 0x52, kScanDel = 0x53;

// Waits for a key and takes it (function 00h): scan code high, character low.
uint16_t wait_key();
// Takes the waiting key, if there is one (function 01h, then 00h).
bool poll_key(uint16_t* key);

}  // namespace qel
