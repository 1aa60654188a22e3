// The host ends of the stand-in PC's printer and serial ports, chosen by
// settings the user gives (a program can never choose them):
//
//   QEL_LPT1 .. QEL_LPT4   FILE: the printed bytes are appended to it;
//                          |COMMAND: they go to the standard input of a
//                          host command the user names (|lp prints through
//                          the host's spooler), started at the first byte.
//   QEL_COM1 .. QEL_COM4   FILE: sent bytes are appended (a character
//                          device or FIFO is opened both ways); pty: a
//                          pseudo-terminal, its name written to standard
//                          error; tcp:HOST:PORT: a connection to HOST;
//                          listen:[ADDRESS:]PORT: a connection accepted on
//                          PORT, on the loopback address unless ADDRESS
//                          says otherwise; the run waits for the first one.
#pragma once

#include <string>

namespace qel {

// Attaches the configured ends to the ports; false (with *error set) for a
// setting that cannot be used.
bool host_ports_init(std::string* error);
// Everything written reaches its end; a printer command has ended.
void host_ports_close();

}  // namespace qel
