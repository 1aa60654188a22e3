// The printer and serial devices of the channels ("LPT1:" .. "LPT4:",
// "COM1:" .. "COM4:").  Until the ports themselves are there, output to
// them goes to the host files named by QEL_LPT1 .. QEL_LPT4 and QEL_COM1 ..
// QEL_COM4; a device without such a file fails as a missing device does
// (error 57 "LPT error", 58 "COM error").
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

// Gives DOS handles on PRN, LPTn, AUX and COMn the same devices.
void port_devices_init();
void write_port_device(int16_t device, const uint8_t* chars, size_t count);
// A printer gives a line feed at once; a serial port has nothing to read.
int read_port_device(int16_t device);
// Writes out and closes the host files (end of the process).
void close_port_devices();

}  // namespace qel
