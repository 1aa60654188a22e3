// Layout of the run time's data segment (kDataSeg): the machine state that
// programs can reach by address lives here, in the emulated memory.  Each
// subsystem takes a fixed area; new areas go into the free space at the end.
#pragma once

#include <cstdint>

#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

// Value stack: 8-byte slots upwards from the base slot, which is never read
// as a value (it holds `saved_long`).  Expressions stay within 300 slots;
// the rest is headroom for the scratch space above the top slot that the
// extended-format routines use.
constexpr uint16_t kDsValueStack = 0x0100;
constexpr int kValueStackSlots = 1024;
constexpr uint16_t kDsValueStackEnd = kDsValueStack + 8 * kValueStackSlots;  // 0x2100

constexpr uint16_t kDsLineBuffer = 0x2100;      // shared line buffer
constexpr int kLineBufferSize = 280;
constexpr uint16_t kDsTempStrings = 0x2220;     // 100 temporary string owner slots, 4 bytes each
constexpr int kTempStringSlots = 100;
constexpr uint16_t kDsRegisterRecord = 0x23B0;  // 52-byte processor register record
constexpr uint16_t kDsFirstModule = 0x23F0;     // the fixed first module record, 32 bytes
constexpr uint16_t kDsEmptyString = 0x2400;     // the shared empty string block (6 bytes, 8 kept)
constexpr uint16_t kDsMachineCode = 0x2408;     // the machine's built-in code sequences, 16 bytes
constexpr uint16_t kDsDataChain = 0x2418;       // DATA chain head (4), read position: link field (4), offset (2)
constexpr uint16_t kDsExecArea = 0x2428;        // load and execute: parameter block, tail, two FCBs (176 bytes)
// File data the run time moves through DOS for itself (the item store, the
// save-under swap file) passes through this buffer.
constexpr uint16_t kDsTransferBuffer = 0x24D8;
constexpr uint16_t kTransferBufferSize = 1024;
constexpr uint16_t kDsStoreFileName = 0x28D8;   // the item store's file names, 80 bytes
constexpr uint16_t kDsStoreDta = 0x2928;        // the item store's own DTA for its searches, 48 bytes
constexpr uint16_t kDsSaveUnderFileName = 0x2958;  // the save-under swap file's DOS path, 144 bytes
constexpr uint16_t kDsPointerMasks = 0x29E8;    // 64 bytes: the pointer form handed to the mouse driver
// Bit images of the item store pass through the driver a band of rows at a
// time in this area, so that a whole screen needs no conventional memory.
constexpr uint16_t kDsImageBand = 0x2A28;
constexpr uint16_t kImageBandSize = 4096;
constexpr uint16_t kDsFree = 0x3A28;            // first byte no subsystem uses yet

inline uint8_t* ds_ptr(uint16_t off) { return memory + linear(kDataSeg, off); }

}  // namespace qel
