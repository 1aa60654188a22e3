/*
 * Makes the host end of each printer and serial port from its environment variable and lends the
 * port a plain pointer to it. The arrays own the ends, so closing detaches a port before
 * destroying what it points to.
 */
#include "host/host_ports.h"

#include <cstdlib>
#include <memory>

#include "host/printer_sinks.h"
#include "host/serial_lines.h"

namespace qel {

namespace {

std::unique_ptr<PrinterSink> printers[kPrinterPorts];
std::unique_ptr<SerialLine> lines[kSerialPorts];

// Ports count from 0 here but from 1 in the names: LPT with n = 0 reads QEL_LPT1.
const char* setting(const char* device, int n) {
  std::string name = std::string("QEL_") + device + std::to_string(n + 1);
  const char* value = std::getenv(name.c_str());
  return value && *value ? value : nullptr;
}

}  // namespace

bool host_ports_init(std::string* error) {
  for (int n = 0; n < kPrinterPorts; n++) {
    if (const char* s = setting("LPT", n)) printers[n] = make_printer_sink("LPT" + std::to_string(n + 1), s);
    attach_printer(n, printers[n].get());
  }
  for (int n = 0; n < kSerialPorts; n++) {
    const char* s = setting("COM", n);
    // An unset printer port is attached as null, but a serial port must get a line even when
    // unset.
    lines[n] = make_serial_line("COM" + std::to_string(n + 1), s ? s : "", error);
    if (!lines[n]) return false;
    attach_serial(n, lines[n].get());
  }
  return true;
}

void host_ports_close() {
  for (int n = 0; n < kPrinterPorts; n++) {
    attach_printer(n, nullptr);
    printers[n].reset();
  }
  for (int n = 0; n < kSerialPorts; n++) {
    attach_serial(n, nullptr);
    lines[n].reset();
  }
}

}  // namespace qel
