// The stand-in PC's four serial ports: interrupt 14h (00h initialises,
// 01h sends a byte, 02h receives one, 03h reads the status), with the
// ports' addresses and time-outs in the BIOS data area.  What stands behind
// a port is the host's: a SerialLine.  A port with none times out, as a
// port with nothing connected does.  The line settings a program gives
// (speed, parity) are taken and change nothing on the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

constexpr int kSerialPorts = 4;

// Line status bits (AH of interrupt 14h).
constexpr uint8_t kSerialDataReady = 0x01;
constexpr uint8_t kSerialTimeOut = 0x80;

// How long a send or receive waits for the line: about one timer tick.
constexpr int kSerialWaitMs = 55;

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Sends a byte, waiting at most wait_ms for the line to take it.
  virtual bool send(uint8_t byte, int wait_ms) = 0;
  // A byte received, waiting at most wait_ms for one; -1 if none came.
  // The host's timer ticks and keys are taken meanwhile.
  virtual int receive(int wait_ms) = 0;
  // True when a byte is waiting.
  virtual bool ready() = 0;
};

// Installs interrupt 14h and fills in the data area's serial ports; the
// lines attached stay.
void serial_ports_init();
// Puts `line` (owned by the caller; null for none) behind port 0..3.
void attach_serial(int port, SerialLine* line);

// DOS's serial devices (AUX, COMn) over interrupt 14h: the bytes sent
// before the port timed out.
size_t serial_device_write(uint16_t port, const uint8_t* bytes, size_t count);

}  // namespace qel
