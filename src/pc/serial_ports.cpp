/*
 * Answers interrupt 14h by passing each request to the line attached to the port in DX. Writes to
 * the serial devices go through the interrupt too, one byte at a time, so a program that has taken
 * over the vector sees them.
 */
#include "pc/serial_ports.h"

#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

namespace {

constexpr uint16_t kPortAddresses[kSerialPorts] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint8_t kTimeOutSetting = 1;

SerialLine* lines[kSerialPorts];

// The received byte is only taken by 02h; until then the line keeps it.
uint8_t line_status(SerialLine* line) { return line && line->ready() ? kSerialDataReady : 0; }

// 14h: DX the port; AH the function, AL the byte to send.
void int14(Regs& r) {
  if (r.dx >= kSerialPorts) return;
  SerialLine* line = lines[r.dx];
  switch (r.ah()) {
    case 0x00:
    case 0x03: r.ax = uint16_t(line_status(line) << 8); break;
    case 0x01: r.set_ah(line && line->send(r.al(), kSerialWaitMs) ? 0 : kSerialTimeOut); break;
    case 0x02: {
      int c = line ? line->receive(kSerialWaitMs) : -1;
      // A received 41h gives AX 0041h, with AH 0 for success; no byte gives 8000h.
      r.ax = c < 0 ? uint16_t(kSerialTimeOut << 8) : uint16_t(c);
      break;
    }
    default: break;
  }
}

}  // namespace

void attach_serial(int port, SerialLine* line) { lines[port] = line; }

size_t serial_device_write(uint16_t port, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    // The registers are set up afresh for each byte, because the call returns its status in AH,
    // where the function number was.
    Regs r;
    r.ax = uint16_t(0x0100 | bytes[i]);
    r.dx = port;
    call_interrupt(0x14, r);
    // The byte that timed out is not counted.
    if (r.ah() & kSerialTimeOut) return i;
  }
  return count;
}

void serial_ports_init() {
  for (int i = 0; i < kSerialPorts; i++) {
    poke16(kBiosDataSeg, uint16_t(kBdaSerialPorts + 2 * i), kPortAddresses[i]);
    poke8(kBiosDataSeg, uint16_t(kBdaSerialTimeOuts + i), kTimeOutSetting);
  }
  set_service(0x14, int14);
}

}  // namespace qel
