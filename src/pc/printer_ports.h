// The stand-in PC's four parallel printer ports: interrupt 17h (00h sends
// a byte, 01h initialises, 02h reads the status) and print screen
// (interrupt 05h), with the ports' addresses and time-outs in the BIOS data
// area.  What stands behind a port is the host's: a PrinterSink.  A port
// with none takes every byte and throws it away, so output never hangs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

constexpr int kPrinterPorts = 4;

// Printer status bits (AH of interrupt 17h).
constexpr uint8_t kPrinterTimeOut = 0x01;
constexpr uint8_t kPrinterIoError = 0x08;
constexpr uint8_t kPrinterSelected = 0x10;
constexpr uint8_t kPrinterOutOfPaper = 0x20;
constexpr uint8_t kPrinterNotBusy = 0x80;
constexpr uint8_t kPrinterReady = kPrinterNotBusy | kPrinterSelected;

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // Takes one byte; the status after it (kPrinterTimeOut set: not taken).
  virtual uint8_t send(uint8_t byte) = 0;
  virtual uint8_t status() { return kPrinterReady; }
};

// Installs interrupts 17h and 05h and fills in the data area's printer
// ports; the sinks attached stay.
void printer_ports_init();
// Puts `sink` (owned by the caller; null for none) behind port 0..3.
void attach_printer(int port, PrinterSink* sink);

// DOS's printer devices (PRN, LPTn) over interrupt 17h: the bytes taken
// before the printer reported an error.
size_t printer_device_write(uint16_t port, const uint8_t* bytes, size_t count);

// Print screen (05h): the text page shown goes to printer 0 through
// interrupt 17h, each row's characters followed by CR LF; a graphics mode
// prints nothing.  The byte at 0050:0000 is 1 while it prints, then 0, or
// FFh when the printer reported an error.
void print_screen_init();
constexpr uint16_t kPrintScreenStatusSeg = 0x0050;

}  // namespace qel
