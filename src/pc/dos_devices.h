// The stand-in DOS's character devices: CON, PRN, AUX, NUL, CLOCK$, COM1 to
// COM4 and LPT1 to LPT4 (PRN is LPT1, AUX is COM1).  A file name whose last
// component is one of them, with or without a colon and with any
// extension, in any directory, is the device in every DOS file function:
// no host file of that name is ever made or opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

enum class DosDevice : uint8_t {
  kNone,
  kCon,
  kNul,
  kClock,
  kLpt1, kLpt2, kLpt3, kLpt4,
  kCom1, kCom2, kCom3, kCom4,
};

// The device the last component of a path names, and in *name the name
// as DOS shows it ("PRN" for "prn.txt"); kNone for a file name.
DosDevice dos_device_named(std::string_view component, std::string* name = nullptr);
// True if the name part of a DOS name (before its dot) is a device name:
// such a host name is not shown under that DOS name.
bool is_device_name(std::string_view dos_name);

// Byte transfers with the device at seg:off: the count moved, or a DOS
// error code negated.  CON reads a line from the keyboard with
// echo and writes through the video BIOS; NUL takes everything and gives
// nothing; CLOCK$ moves its 6-byte date and time record; the printers and
// serial ports go to the port writer, and give nothing to read.
int32_t dos_device_read(DosDevice d, uint16_t seg, uint16_t off, uint16_t count);
int32_t dos_device_write(DosDevice d, uint16_t seg, uint16_t off, uint16_t count);

// Forgets a half-read console line (a fresh boot).
void dos_devices_init();

}  // namespace qel
