// The host end of a serial port (see host/host_ports.h for the settings).
#pragma once

#include <memory>
#include <string>

#include "pc/serial_ports.h"

namespace qel {

// A line for the setting of serial `port` ("COM1"), or one with nothing
// connected for an empty setting; null with *error set when the setting
// cannot be used (a listening port that is taken, say).
std::unique_ptr<SerialLine> make_serial_line(const std::string& port, const std::string& setting,
                                             std::string* error);

}  // namespace qel
