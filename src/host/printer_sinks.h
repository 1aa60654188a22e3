// The host end of a printer port (see host/host_ports.h for the settings).
#pragma once

#include <memory>
#include <string>

#include "pc/printer_ports.h"

namespace qel {

// A sink for the setting of printer `port` ("LPT1"): a file, or "|COMMAND".
// Destroying it writes out what it holds and waits for the command.
std::unique_ptr<PrinterSink> make_printer_sink(const std::string& port, const std::string& setting);

}  // namespace qel
