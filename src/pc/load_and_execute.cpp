/*
 * Serves DOS functions 4Bh and 37h. fn_exec reads the name and parameter block from the caller's
 * memory and lets classify choose the kind of program and fill in a ChildProgram. Images then go
 * to exec_dos_image; the interpreter and .QEL programs go to exec_in_process with a callback that
 * runs them. The child's status word is stored only when no step gave a DOS error.
 */
#include "pc/load_and_execute.h"

#include <sys/stat.h>

#include <algorithm>

#include "pc/command_interpreter.h"
#include "pc/dos_drives.h"
#include "pc/dos_environment.h"
#include "pc/dos_exec.h"
#include "pc/dos_files.h"
#include "pc/dos_services.h"
#include "pc/memory.h"
#include "pc/psp.h"

namespace qel {

namespace {

// Null until set_qel_program_runner is called; until then a .QEL program fails with kDosBadFormat.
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
  // A host path with no DOS form falls back to the caller's name, upper-cased and with
  // backslashes.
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
  // extension gives "" for both GAME and GAME. so the last character is looked at too: the first
  // becomes GAME.QEL, the second stays as typed. base_name keeps a dot in a directory name from
  // counting.
  if (extension(base_name(dos_upper(name))).empty() && name.back() != '.') name += ".QEL";
  // The blank after the name stays: " GAME /X" leaves " /X".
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
  if (!run_time && is_dos_image_name(upper)) {
    *kind = ProgramKind::kImage;
    // No file is looked up for an image, so child has no paths; fn_exec passes on the caller's own
    // name pointer instead.
    return 0;
  }
  if (uint16_t err = run_time ? program_in_tail(child, &dos_name) : find_program(name, child, &dos_name)) return err;
  // Tests the name of the directory entry found, so a program named in QELRUN's tail must be a
  // .QEL file too.
  if (extension(dos_name) != "QEL") return kDosBadFormat;
  *kind = ProgramKind::kQel;
  return 0;
}

std::string read_tail(FarPtr tail) {
  // The count byte is the caller's and may be too large; cutting it leaves room for the carriage
  // return written after the text.
  uint8_t n = std::min<uint8_t>(peek8(tail), kPspTailMax);
  std::string text(n, '\0');
  read_block(far_seg(tail), uint16_t(far_off(tail) + 1), text.data(), n);
  return text;
}

// 4B00h: DS:DX the program's name; ES:BX the parameter block (environment
// segment, command tail, two FCBs).
void fn_exec(Regs& r) {
  if (r.al() != 0) return dos_fail(r, kDosInvalidFunction);
  std::string name;
  if (!read_dos_name(r.ds, r.dx, &name)) return dos_fail(r, kDosPathNotFound);
  uint16_t env = peek16(r.es, r.bx);
  FarPtr tail = peek32(r.es, uint16_t(r.bx + 2)), fcb1 = peek32(r.es, uint16_t(r.bx + 6)),
         fcb2 = peek32(r.es, uint16_t(r.bx + 10));
  ChildProgram child;
  child.tail = read_tail(tail);
  ProgramKind kind;
  uint16_t status = 0, err = classify(name, &child, &kind);
  if (err) return dos_fail(r, err);
  if (kind == ProgramKind::kImage) {
    err = exec_dos_image(far_ptr(r.ds, r.dx), tail, env, fcb1, fcb2, &status);
  } else if (kind == ProgramKind::kQel && !qel_runner) {
    err = kDosBadFormat;
  } else {
    // A child of QELRUN gets the tail less its program's name.
    auto run = [&] {
      // The child's PSP is current only once exec_in_process calls this, so it is fetched here.
      // Its tail is rewritten because program_in_tail may have shortened the text: for " /X" the
      // count becomes 3 and the carriage return goes to kPspTail + 3.
      child.psp = dos_current_psp();
      poke8(child.psp, kPspTailLength, uint8_t(child.tail.size()));
      write_block(child.psp, kPspTail, child.tail.data(), child.tail.size());
      poke8(child.psp, uint16_t(kPspTail + child.tail.size()), 0x0D);
      return kind == ProgramKind::kInterpreter ? run_command_interpreter(child) : qel_runner(child);
    };
    err = exec_in_process(child.dos_path, tail, env, fcb1, fcb2, kind == ProgramKind::kQel, run, &status);
  }
  // err means the program could not be run. A child's own exit code is no error: code 5 after a
  // normal end is status 0005h, with carry clear.
  if (err) return dos_fail(r, err);
  dos_exec_set_status(status);
  r.set_carry(false);
}

// 37h: AL 0 gets the switch character in DL; it is always "/".
void fn_switch_char(Regs& r) {
  // DH is kept. Other subfunctions change nothing but AL, which returns 0 for them too.
  if (r.al() == 0) r.dx = uint16_t((r.dx & 0xFF00) | '/');
  r.set_al(0);
}

}  // namespace

void set_qel_program_runner(QelProgramRunner runner) { qel_runner = runner; }

void load_and_execute_init() {
  set_dos_function(0x37, fn_switch_char);
  set_dos_function(0x4B, fn_exec);
}

}  // namespace qel
