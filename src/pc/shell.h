// The inside of the command interpreter built into the stand-in (see
// pc/command_interpreter.h): what its commands share.  The interpreter is
// a DOS program written in C++: it reaches files only through interrupt
// 21h, with its names, search results and copy buffer in a DOS block of
// its own, and writes to standard output (or the file a ">" named).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/interrupts.h"

namespace qel {

class Shell {
 public:
  explicit Shell(uint16_t psp);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  bool ready() const { return work_ != 0; }
  uint16_t psp() const { return psp_; }

  // Runs one command line; its status (0 done, 1 failed, or the exit code
  // of the program it ran).  *leave is set by EXIT.
  int run_line(std::string line, bool* leave);

  // Output.
  void out(std::string_view text);
  void line(std::string_view text) { out(std::string(text) + "\r\n"); }
  // A message and the failure status.
  int fail(std::string_view message) {
    line(message);
    return 1;
  }

  // Interrupt 21h with up to two ASCIIZ names (DS:DX and ES:DI) placed in
  // the work block.
  Regs dos(uint16_t ax, std::string_view name = {}, std::string_view second = {}, Regs r = {});

  // Directory searches: the entries that `pattern` matches (with
  // `attributes` as for 4Eh), in the order DOS gives them.
  struct Found {
    std::string name;
    uint8_t attributes = 0;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
    bool directory() const { return attributes & 0x10; }
  };
  std::vector<Found> find(const std::string& pattern, uint8_t attributes);

  // Handles: open (3Dh, AL the access), create (3Ch), close.
  int open(const std::string& name, uint8_t access);
  int create(const std::string& name);
  void close(int handle);
  // Reads up to the copy buffer's size; -1 on error.
  int read(int handle, std::string* bytes);
  bool write(int handle, std::string_view bytes);
  // Cuts the file where its position now is (a write of no bytes).
  void cut(int handle);

  // Runs a program through load and execute with the tail text: the word
  // 4Dh reports, or the DOS error negated.
  int exec(const std::string& program, const std::string& tail);

  // The current drive (0 = A:) and a drive's current directory ("C:\SUB").
  int current_drive();
  std::string current_dir(int drive);
  // A key from the keyboard BIOS, echoed with CR LF (for questions).
  char ask_key();
  // Where output goes: standard output (1), or a file's handle.
  int output = 1;

 private:
  uint16_t psp_;
  uint16_t work_ = 0;  // the work block
};

// Commands over files (pc/shell_file_commands.cpp).
int shell_dir(Shell& sh, const std::vector<std::string>& args);
int shell_copy(Shell& sh, const std::vector<std::string>& args);
int shell_del(Shell& sh, const std::vector<std::string>& args);
int shell_ren(Shell& sh, const std::vector<std::string>& args);
int shell_type(Shell& sh, const std::vector<std::string>& args);

// Helpers on DOS names.
std::string shell_upper(std::string s);
// "SUB\*.TXT" → "SUB\" and "*.TXT"; "C:X" → "C:" and "X".
void split_path(const std::string& path, std::string* dir, std::string* name);
bool has_wildcards(std::string_view s);
// The name a template gives a file: "?" and "*" keep the file's characters
// ("*.BAK" on "A.TXT" gives "A.BAK").
std::string apply_template(const std::string& name, const std::string& pattern);
// A number with thousands separators ("54,645").
std::string with_commas(uint64_t n);

}  // namespace qel
