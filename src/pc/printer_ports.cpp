#include "pc/printer_ports.h"

#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

namespace {

constexpr uint16_t kPortAddresses[kPrinterPorts] = {0x378, 0x278, 0x3BC, 0x2BC};
constexpr uint8_t kTimeOutSetting = 20;  // the BIOS's usual count, kept for programs that read it

PrinterSink* sinks[kPrinterPorts];

// 17h: DX the port; AH the function, AL the byte to send.
void int17(Regs& r) {
  if (r.dx >= kPrinterPorts) return;  // no such port: registers unchanged, as the BIOS leaves them
  PrinterSink* sink = sinks[r.dx];
  switch (r.ah()) {
    case 0x00: r.set_ah(sink ? sink->send(r.al()) : kPrinterReady); break;
    case 0x01:
    case 0x02: r.set_ah(sink ? sink->status() : kPrinterReady); break;
    default: break;
  }
}

}  // namespace

void attach_printer(int port, PrinterSink* sink) { sinks[port] = sink; }

size_t printer_device_write(uint16_t port, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; i++) {
    Regs r;
    r.ax = bytes[i];
    r.dx = port;
    call_interrupt(0x17, r);
    if (r.ah() & (kPrinterTimeOut | kPrinterIoError | kPrinterOutOfPaper)) return i;
  }
  return count;
}

void printer_ports_init() {
  for (int i = 0; i < kPrinterPorts; i++) {
    poke16(kBiosDataSeg, uint16_t(kBdaPrinterPorts + 2 * i), kPortAddresses[i]);
    poke8(kBiosDataSeg, uint16_t(kBdaPrinterTimeOuts + i), kTimeOutSetting);
  }
  set_service(0x17, int17);
  print_screen_init();
}

}  // namespace qel
