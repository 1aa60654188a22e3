// Disk and directory opcodes: thin layers over the DOS services, and the
// two directory listings.
#include <cstdio>
#include <string>

#include "machine/errors.h"
#include "machine/machine.h"
#include "pc/dos_calls.h"
#include "pc/dos_exec.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/psp.h"
#include "screen/output.h"
#include "system/channel_output.h"
#include "values/file_names.h"
#include "values/string_heap.h"

namespace qel {

namespace {


// The rename opcode's two names share the line buffer.
constexpr uint16_t kOldName = kDsLineBuffer, kNewName = kDsLineBuffer + 140;
constexpr size_t kRenameNameMax = 139;
// The listings' own DTA, after their pattern in the line buffer.
constexpr uint16_t kListingDta = kDsLineBuffer + 208;
constexpr size_t kPatternMax = 200;

constexpr uint16_t kFindAttribute = 21, kFindTime = 22, kFindDate = 24, kFindSize = 26, kFindName = 30;

Regs dos(uint16_t ax, FarPtr name = 0) {
  Regs r;
  r.ax = ax;
  r.ds = far_seg(name);
  r.dx = far_off(name);
  call_interrupt(0x21, r);
  return r;
}

// A DOS service on the name in the top slot; a failure is raised.
void name_service(uint16_t ax) {
  Regs r = dos(ax, dos_name_arg(pop_far()));
  if (r.carry()) raise(-int(r.ax));
}

// 0 when found, else -65536 plus the DOS error code.
int32_t search_result(uint16_t error) { return error ? -65536 + error : 0; }

// One line of the full listing.
std::string full_line(uint16_t seg, uint16_t off) {
  uint8_t attr = peek8(seg, uint16_t(off + kFindAttribute));
  uint16_t time = peek16(seg, uint16_t(off + kFindTime)), date = peek16(seg, uint16_t(off + kFindDate));
  char name[14] = {};
  read_block(seg, uint16_t(off + kFindName), name, 13);
  char line[80];
  std::snprintf(line, sizeof line, "%c%-15s%7u %02u:%02u:%02u %02u.%02u.%04u\r\n", (attr & 0x10) ? '*' : ' ', name,
                unsigned(peek32(seg, uint16_t(off + kFindSize))), time >> 11, (time >> 5) & 63, (time & 31) * 2,
                date & 31, (date >> 5) & 15, (date >> 9) + 1980);
  return line;
}

// Prints every entry the pattern in the top slot finds; the slot stays.
void list_files(bool full) {
  FarPtr pattern = slot_far(slot());
  std::string text;
  {
    StringBytes bytes(pattern);
    text.assign(bytes.view().substr(0, kPatternMax));
  }
  ReleaseTemp(pattern);
  if (text.empty() || text.back() == ':' || text.back() == '\\') text += "*.*";
  write_block(kDataSeg, kDsLineBuffer, text.c_str(), text.size() + 1);
  doscall::set_dta(far_ptr(kDataSeg, kListingDta));
  uint16_t error = doscall::find_first(far_ptr(kDataSeg, kDsLineBuffer), full ? 0x11 : 0);
  try {
    while (!error) {
      std::string line;
      if (full) {
        line = full_line(kDataSeg, kListingDta);
      } else {
        char name[14] = {};
        read_block(kDataSeg, kListingDta + kFindName, name, 13);
        line = std::string(name) + "\r\n";
      }
      OutputText(line);
      error = doscall::find_next();
    }
  } catch (...) {
    doscall::set_dta(far_ptr(dos_current_psp(), kPspTailLength));
    throw;
  }
  doscall::set_dta(far_ptr(dos_current_psp(), kPspTailLength));
}

}  // namespace

// 574, 576, 575, 577: name → .
void op_chdir() { name_service(0x3B00); }
void op_mkdir() { name_service(0x3900); }
void op_rmdir() { name_service(0x3A00); }
void op_delete_file() { name_service(0x4100); }

// 1014: old name, new name → ; within one drive.
void op_rename_file() {
  FarPtr new_name = dos_name_arg(pop_far(), kNewName, kRenameNameMax);
  FarPtr old_name = dos_name_arg(pop_far(), kOldName, kRenameNameMax);
  Regs r;
  r.ax = 0x5600;
  r.ds = far_seg(old_name);
  r.dx = far_off(old_name);
  r.es = far_seg(new_name);
  r.di = far_off(new_name);
  call_interrupt(0x21, r);
  if (r.carry()) raise(-int(r.ax));
}

// 1007: name → -1 if a normal file matches, else 0; the DTA is overwritten.
void op_file_exists() { set_slot_int(slot(), doscall::find_first(dos_name_arg(slot_far(slot())), 0) ? 0 : -1); }

// 872: name, attribute → 0 or -65536 + DOS error code.
void op_find_first() {
  uint16_t attribute = uint16_t(pop_int());
  set_slot_int(slot(), search_result(doscall::find_first(dos_name_arg(slot_far(slot())), attribute)));
}

// 873: → 0 or -65536 + DOS error code.
void op_find_next() { push_int(search_result(doscall::find_next())); }

// 874: far address → an integer of no meaning.
void op_set_dta() {
  doscall::set_dta(slot_far(slot()));
  set_slot_int(slot(), 0);
}

// 875: → far address.
void op_get_dta() { push_far(doscall::dta()); }

// 947: drive → free bytes; 0 for a drive that is not there.
void op_disk_free() {
  Regs r;
  r.ax = 0x3600;
  r.dx = uint16_t(slot_int(slot()) & 31);
  call_interrupt(0x21, r);
  int32_t bytes = r.ax == 0xFFFF ? 0 : int32_t(uint32_t(uint16_t(r.ax * r.cx)) * r.bx);
  set_slot_int(slot(), bytes);
}

// 948: drive → "\" and the current directory of the drive.
void op_current_dir() {
  Regs r;
  r.ax = 0x4700;
  r.dx = uint16_t(slot_int(slot()) & 31);
  r.ds = kDataSeg;
  r.si = kDsLineBuffer;
  call_interrupt(0x21, r);
  if (r.carry()) raise(kErrIllegalDrive);
  char path[65] = {};
  read_block(kDataSeg, kDsLineBuffer, path, 64);
  set_slot_far(slot(), new_temp_string("\\" + std::string(path)));
}

// 949: drive → ; 1 is A:, and the letters in either case name their drives.
void op_select_drive() {
  Regs r;
  r.ax = 0x0E00;
  r.dx = uint16_t((uint32_t(pop_int()) - 1) & 31);
  call_interrupt(0x21, r);
}

// 654, 653: pattern → pattern slot.
void op_list_files() { list_files(false); }
void op_list_files_full() { list_files(true); }

}  // namespace qel
