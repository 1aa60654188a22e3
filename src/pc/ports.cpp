/*
 * Sends byte accesses to the handler pair held for each port number, and builds word accesses from
 * two byte accesses. A reset empties the table only if something was registered since the last
 * one.
 */
#include "pc/ports.h"

namespace qel {

namespace {
struct Port {
  PortRead read = nullptr;
  PortWrite write = nullptr;
};
Port ports[0x10000];
bool ports_registered = false;  // (the table starts empty: the host zeroes it)
}  // namespace

void register_port(uint16_t port, PortRead read, PortWrite write) {
  ports[port] = Port{read, write};
  ports_registered = true;
}

void ports_reset() {
  if (!ports_registered) return;
  for (auto& p : ports) p = Port{};
  ports_registered = false;
}

uint8_t port_in(uint16_t port) { return ports[port].read ? ports[port].read(port) : 0xFF; }

void port_out(uint16_t port, uint8_t value) {
  if (ports[port].write) ports[port].write(port, value);
}

uint16_t port_in16(uint16_t port) {
  uint8_t lo = port_in(port);
  // The cast wraps the port number, so a word at FFFFh takes its high byte from port 0.
  return uint16_t(lo | port_in(uint16_t(port + 1)) << 8);
}

void port_out16(uint16_t port, uint16_t value) {
  port_out(port, uint8_t(value));
  port_out(uint16_t(port + 1), uint8_t(value >> 8));
}

}  // namespace qel
