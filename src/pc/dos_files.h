// The stand-in DOS's file services (interrupt 21h) over the drives of
// pc/dos_drives.h: handles (3Ch-42h, 5700h/5701h, 5Ah), delete (41h) and
// rename (56h); directories (39h-3Bh, 47h), drives (0Eh, 19h, 36h), the disk
// transfer area (1Ah, 2Fh) and directory searches (4Eh, 4Fh); the clock
// (2Ah-2Dh).  Failures come back as DOS does it: carry set, AX the DOS
// error code (pc/dos_drives.h), never a host error number.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "pc/interrupts.h"
#include "pc/pc_clock.h"

namespace qel {

// Registers the functions with interrupt 21h, closes every handle left
// from an earlier boot, mounts the drives and sets the DTA to PSP:0080.
void dos_file_services_init();
void dos_directory_services_init();
void dos_clock_init();

// Handles 0-4 are the standard devices; a process has 20.
constexpr int kDosHandleCount = 20;
constexpr int kFirstFileHandle = 5;

// Whether handle h is open (a child's files are closed when it ends).
bool dos_handle_open(int h);

// Carry set and the DOS error code in AX.
void dos_fail(Regs& r, uint16_t code);
// An ASCIIZ name at seg:off; false (path not found) if it has no end
// within the longest path DOS takes.
bool read_dos_name(uint16_t seg, uint16_t off, std::string* name);
// DOS error code for a host error number.
uint16_t dos_error_for(int host_errno);

// Directory-entry forms of a host time (local time; clamped to 1980-2107).
void pack_dos_time(time_t t, uint16_t* date, uint16_t* time);
time_t unpack_dos_time(uint16_t date, uint16_t time);

// The CLOCK$ device's record: days since 1 January 1980 (word), minutes,
// hours, hundredths, seconds.  Writing one sets the DOS clock.
constexpr uint16_t kClockRecordSize = 6;
void read_clock_record(uint8_t record[kClockRecordSize]);
void write_clock_record(const uint8_t record[kClockRecordSize]);

// The current disk transfer area.
FarPtr dos_dta();

}  // namespace qel
