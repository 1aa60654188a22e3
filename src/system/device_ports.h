// The printer and serial devices of the channels ("LPT1:" .. "LPT4:",
// "COM1:" .. "COM4:"): their branch of OutputChars and of the channel read
// primitive, through the BIOS (interrupts 17h and 14h).  A printer that is
// busy is waited for until it is ready or a break is pending; a serial port
// that times out while sending raises 58 "COM error"; a serial read waits
// for a byte until one comes or a break is pending.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

bool is_printer_device(int16_t device);

void write_port_device(int16_t device, const uint8_t* chars, size_t count);
// A printer gives a line feed at once, and so does a serial read that a
// pending break ends, so that items and lines end.
int read_port_device(int16_t device);
// The next byte from a serial port, or -1 when a pending break ended the wait.
int serial_receive(int16_t device);

}  // namespace qel
