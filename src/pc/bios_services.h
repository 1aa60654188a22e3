// The system BIOS's own small services: the equipment word (11h), the
// memory size (12h), the disk BIOS (13h, refused: no host block device is
// reachable), the system services (15h, none), and the time of day (1Ah:
// the tick count, and the clock's time and date in BCD on the DOS clock).
#pragma once

namespace qel {

void bios_services_init();

}  // namespace qel
