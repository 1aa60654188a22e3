#include "pc/dos_process.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "pc/command_interpreter.h"
#include "pc/dos_drives.h"
#include "pc/dos_environment.h"
#include "pc/dos_files.h"
#include "pc/dos_memory.h"
#include "pc/dos_names.h"
#include "pc/dos_services.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/psp.h"

namespace qel {

namespace {

uint16_t current_psp = kPspSeg;
uint16_t last_exit;  // what 4Dh reports, once
QelProgramRunner qel_runner;

enum class ProgramKind { kInterpreter, kQel, kImage };

std::string dos_upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c == '/') c = '\\';
  }
  return s;
}

std::string base_name(const std::string& dos_path) {
  size_t cut = dos_path.find_last_of("\\:");
  return cut == std::string::npos ? dos_path : dos_path.substr(cut + 1);
}

std::string extension(const std::string& dos_name) {
  size_t dot = dos_name.rfind('.');
  return dot == std::string::npos ? "" : dos_name.substr(dot + 1);
}

// Finds a program file on a mapped drive: 0, or the DOS error 4B00h gives.
uint16_t find_program(const std::string& name, ChildProgram* child, std::string* dos_name) {
  DosPath path;
  if (uint16_t err = resolve_parent(name, &path)) return err;
  DirEntry entry;
  if (!find_entry(path, path.name, &entry)) return kDosFileNotFound;
  child->host_path = join_host(path.host_dir, entry.host);
  struct stat st;
  if (::stat(child->host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kDosFileNotFound;
  if (!host_to_dos_path(child->host_path, &child->dos_path)) child->dos_path = dos_upper(name);
  *dos_name = entry.dos;
  return 0;
}

// "QELRUN PROGRAM ARGUMENTS": the program file the tail names (".QEL"
// when it has no extension), the rest of the tail its own.
uint16_t program_in_tail(ChildProgram* child, std::string* dos_name) {
  std::string& tail = child->tail;
  size_t start = tail.find_first_not_of(" \t");
  if (start == std::string::npos) return kDosFileNotFound;
  size_t end = std::min(tail.find_first_of(" \t", start), tail.size());
  std::string name = tail.substr(start, end - start);
  if (extension(base_name(dos_upper(name))).empty() && name.back() != '.') name += ".QEL";
  tail.erase(0, end);
  return find_program(name, child, dos_name);
}

// What kind of program `name` is, its file found: 0, or a DOS error.
uint16_t classify(const std::string& name, ChildProgram* child, ProgramKind* kind) {
  std::string upper = dos_upper(name);
  if (upper == kCommandInterpreterPath) {
    child->dos_path = kCommandInterpreterPath;
    *kind = ProgramKind::kInterpreter;
    return 0;
  }
  std::string base = base_name(upper), dos_name;
  bool run_time = base == "QELRUN" || base == "QELRUN.EXE" || base == "QELRUN.COM";
  if (uint16_t err = run_time ? program_in_tail(child, &dos_name) : find_program(name, child, &dos_name)) return err;
  std::string ext = extension(dos_name);
  if (ext == "QEL") *kind = ProgramKind::kQel;
  else if (ext == "COM" || ext == "EXE") *kind = ProgramKind::kImage;
  else return kDosBadFormat;
  return 0;
}

std::string read_tail(FarPtr tail) {
  uint8_t n = std::min<uint8_t>(peek8(tail), kPspTailMax);
  std::string text(n, '\0');
  read_block(far_seg(tail), uint16_t(far_off(tail) + 1), text.data(), n);
  return text;
}

FarPtr get_dta() {
  Regs r;
  r.ax = 0x2F00;
  call_interrupt(0x21, r);
  return far_ptr(r.es, r.bx);
}

void set_dta(FarPtr dta) {
  Regs r;
  r.ax = 0x1A00;
  r.ds = far_seg(dta);
  r.dx = far_off(dta);
  call_interrupt(0x21, r);
}

// The parent's side of a running child, given back when it ends.
struct Parent {
  uint16_t psp = current_psp;
  uint16_t owner = dos_owner();
  FarPtr dta = get_dta();
  uint32_t handles = dos_open_handles();
};

// The child's PSP and environment, both its own: 0, or a DOS error.
uint16_t create_process(ChildProgram* child, uint16_t environment, FarPtr fcb1, FarPtr fcb2) {
  uint16_t psp = dos_allocate(kPspParagraphs);
  if (!psp) return kDosOutOfMemory;
  uint16_t env = copy_environment(environment ? environment : peek16(current_psp, kPspEnvironment), child->dos_path);
  if (!env) {
    dos_release(psp);
    return kDosOutOfMemory;
  }
  dos_set_block_owner(psp, psp);
  dos_set_block_owner(env, psp);
  psp_init_child(psp, current_psp, env, child->tail);
  for (uint16_t i = 0; i < 16; i++) {
    poke8(psp, uint16_t(kPspFcb1 + i), peek8(far_seg(fcb1), uint16_t(far_off(fcb1) + i)));
    poke8(psp, uint16_t(kPspFcb2 + i), peek8(far_seg(fcb2), uint16_t(far_off(fcb2) + i)));
  }
  child->psp = psp;
  return 0;
}

// The child has ended: what it took and left open goes back, and the
// parent is the current process again.  A program that stays resident
// keeps its memory.
void end_process(const Parent& parent, uint16_t psp, bool resident) {
  dos_close_handles_except(parent.handles);
  if (!resident) dos_release_owned_by(psp);
  current_psp = parent.psp;
  dos_set_owner(parent.owner);
  set_dta(parent.dta);
}

uint16_t run_child(ProgramKind kind, const ChildProgram& child, uint16_t* exit) {
  switch (kind) {
    case ProgramKind::kInterpreter: *exit = run_command_interpreter(child); return 0;
    case ProgramKind::kQel:
      if (!qel_runner) return kDosBadFormat;
      *exit = qel_runner(child);
      return 0;
    case ProgramKind::kImage: return run_dos_image(child, exit);
  }
  return kDosBadFormat;
}

// 4B00h: DS:DX the program's name; ES:BX the parameter block (environment
// segment, command tail, two FCBs).
void fn_exec(Regs& r) {
  if (r.al() != 0) return dos_fail(r, kDosInvalidFunction);
  std::string name;
  if (!read_dos_name(r.ds, r.dx, &name)) return dos_fail(r, kDosPathNotFound);
  ChildProgram child;
  child.tail = read_tail(peek32(r.es, uint16_t(r.bx + 2)));
  ProgramKind kind;
  if (uint16_t err = classify(name, &child, &kind)) return dos_fail(r, err);
  Parent parent;
  if (uint16_t err = create_process(&child, peek16(r.es, r.bx), peek32(r.es, uint16_t(r.bx + 6)),
                                    peek32(r.es, uint16_t(r.bx + 10))))
    return dos_fail(r, err);
  current_psp = child.psp;
  dos_set_owner(child.psp);
  set_dta(far_ptr(child.psp, kPspTailLength));
  uint16_t exit = 0, err = 0;
  try {
    err = run_child(kind, child, &exit);
  } catch (...) {
    end_process(parent, child.psp, false);
    throw;
  }
  end_process(parent, child.psp, !err && exit >> 8 == 3);
  if (err) return dos_fail(r, err);
  last_exit = exit;
  r.set_carry(false);
}

// 4Dh: the last child's termination type and exit code, once.
void fn_exit_status(Regs& r) {
  r.ax = last_exit;
  last_exit = 0;
  r.set_carry(false);
}

// 37h: AL 0 gets the switch character in DL; it is always "/".
void fn_switch_char(Regs& r) {
  if (r.al() == 0) r.dx = uint16_t((r.dx & 0xFF00) | '/');
  r.set_al(0);
}

void fn_set_psp(Regs& r) { current_psp = r.bx; }
void fn_get_psp(Regs& r) { r.bx = current_psp; }

}  // namespace

void set_qel_program_runner(QelProgramRunner runner) { qel_runner = runner; }

uint16_t run_dos_image(const ChildProgram&, uint16_t*) { return kDosBadFormat; }

uint16_t dos_current_psp() { return current_psp; }

void dos_process_services_init() {
  current_psp = kPspSeg;
  last_exit = 0;
  set_dos_function(0x37, fn_switch_char);
  set_dos_function(0x4B, fn_exec);
  set_dos_function(0x4D, fn_exit_status);
  set_dos_function(0x50, fn_set_psp);
  set_dos_function(0x51, fn_get_psp);
  set_dos_function(0x62, fn_get_psp);
}

}  // namespace qel
