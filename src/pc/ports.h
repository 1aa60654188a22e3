// The I/O port space.  A device registers handlers for the ports it
// decodes; reading a port nobody decodes gives FFh, writing one does nothing.
#pragma once

#include <cstdint>

namespace qel {

using PortRead = uint8_t (*)(uint16_t port);
using PortWrite = void (*)(uint16_t port, uint8_t value);

void register_port(uint16_t port, PortRead read, PortWrite write);
void ports_reset();

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
// A word access is two byte accesses, low byte at `port`.
uint16_t port_in16(uint16_t port);
void port_out16(uint16_t port, uint16_t value);

}  // namespace qel
