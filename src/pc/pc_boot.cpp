/*
 * Brings the machine up in stages: memory and ports are emptied, devices and services set
 * themselves up, and then the memory arena is made and the program's PSP placed in it. The order
 * matters, since services such as the printer and serial ports write into the BIOS data area,
 * which a later clearing would wipe.
 */
#include "pc/pc_boot.h"

#include <cstdlib>

#include "pc/bios_data.h"
#include "pc/bios_keyboard.h"
#include "pc/bios_services.h"
#include "pc/dos_drives.h"
#include "pc/dos_environment.h"
#include "pc/dos_memory.h"
#include "pc/dos_services.h"
#include "pc/ems_manager.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"
#include "pc/multiplex.h"
#include "pc/ports.h"
#include "pc/printer_ports.h"
#include "pc/psp.h"
#include "pc/serial_ports.h"
#include "pc/speaker.h"
#include "pc/system_ports.h"
#include "pc/video_bios.h"
#include "pc/video_card.h"

namespace qel {

void pc_boot(const std::vector<std::string>& command_tail_args, const std::string& program) {
  clear_memory();
  ports_reset();
  speaker_init();
  system_ports_init();
  bios_data_init();
  interrupts_init();
  bios_services_init();
  video_card_init();
  video_bios_init();
  dos_services_init();
  bios_keyboard_init();
  printer_ports_init();
  serial_ports_init();
  ems_manager_init();
  multiplex_init();
  mouse_driver_init();

  // The run time's image is the first block of the arena: PSP and data segment.
  dos_memory_init(kFirstMcbSeg, kConventionalEnd);
  dos_set_owner(kPspSeg);
  dos_mark_run_time_block(dos_allocate(kPspParagraphs + kDataParagraphs));
  psp_init(kPspSeg, command_tail_args);
  std::string program_dos_path;
  if (!host_to_dos_path(program, &program_dos_path)) program_dos_path = program;
  // Follows psp_init, which zeroes the PSP's first 256 bytes and would erase this word.
  poke16(kPspSeg, kPspEnvironment, make_run_time_environment(program_dos_path));

  // Clears any failure setting from an earlier boot before the environment variable may set one.
  dos_fail_allocation(0);
  if (const char* n = std::getenv("QEL_FAIL_ALLOC")) dos_fail_allocation(uint32_t(std::strtoul(n, nullptr, 10)), true);
}

}  // namespace qel
