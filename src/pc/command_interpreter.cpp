/*
 * Carries out command lines, either the one given after /C or those typed at a prompt until EXIT.
 * Each line passes through Shell::run_line, which takes off the redirections, points the shell's
 * output handle at the target file and puts it back to 1 afterwards. In between, run_command tries
 * a drive change, EXIT, ECHO and SET, then the command table, and last a program found on disk.
 * Each command returns a status, and the last one becomes the low part of the interpreter's exit
 * word.
 */
#include "pc/command_interpreter.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "pc/bios_data.h"
#include "pc/dos_drives.h"
#include "pc/dos_environment.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/psp.h"
#include "pc/shell.h"

namespace qel {

namespace {

constexpr size_t kMaxLine = 127;

bool blank(char c) { return c == ' ' || c == '\t'; }
// What separates a command's words, as DOS has it.
bool delimiter(char c) { return blank(c) || c == ',' || c == ';' || c == '='; }

std::string trim(std::string s) {
  size_t a = 0, b = s.size();
  while (a < b && blank(s[a])) a++;
  while (b > a && blank(s[b - 1])) b--;
  return s.substr(a, b - a);
}

// The words of a command's arguments; a switch ("/W") is a word of its own
// even when nothing separates it from the word before.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    // A slash ends the word before it and begins the next, so "A.TXT/W" gives "A.TXT" and "/W".
    // Runs of delimiters give no empty words.
    if (delimiter(c) || (c == '/' && !word.empty())) {
      if (!word.empty()) out.push_back(word);
      word.assign(c == '/' ? 1 : 0, '/');
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

// Takes "> FILE", ">> FILE" and "< FILE" out of a line.
void take_redirections(std::string* line, std::string* out, bool* append) {
  std::string rest;
  for (size_t i = 0; i < line->size();) {
    // The marks count anywhere in the line, and the text on both sides is joined: "DIR>OUT /W"
    // leaves "DIR /W" with target "OUT". When several outputs are named, the last one wins.
    char c = (*line)[i];
    if (c != '>' && c != '<') {
      rest += c;
      i++;
      continue;
    }
    bool twice = c == '>' && i + 1 < line->size() && (*line)[i + 1] == '>';
    i += twice ? 2 : 1;
    while (i < line->size() && blank((*line)[i])) i++;
    std::string target;
    while (i < line->size() && !blank((*line)[i]) && (*line)[i] != '>' && (*line)[i] != '<') target += (*line)[i++];
    if (c == '>') *out = target, *append = twice;
  }
  *line = rest;
}

int builtin_cd(Shell& sh, const std::vector<std::string>& args) {
  if (args.empty()) return sh.line(sh.current_dir(sh.current_drive())), 0;
  const std::string& dir = args[0];
  if (dir.size() == 2 && dir[1] == ':') {
    int drive = shell_upper(dir)[0] - 'A';
    // "CD D:" shows that drive's directory without changing to it. Function 36h serves as a test
    // that the drive exists: it counts drives from 1 for A and returns FFFFh in AX for an invalid
    // one.
    Regs r;
    r.dx = uint16_t(drive + 1);
    if (sh.dos(0x3600, {}, {}, r).ax == 0xFFFF) return sh.fail("Invalid drive specification");
    return sh.line(sh.current_dir(drive)), 0;
  }
  return sh.dos(0x3B00, dir).carry() ? sh.fail("Invalid directory") : 0;
}

int builtin_md(Shell& sh, const std::vector<std::string>& args) {
  if (args.empty()) return sh.fail("Required parameter missing");
  return sh.dos(0x3900, args[0]).carry() ? sh.fail("Unable to create directory") : 0;
}

int builtin_rd(Shell& sh, const std::vector<std::string>& args) {
  if (args.empty()) return sh.fail("Required parameter missing");
  return sh.dos(0x3A00, args[0]).carry() ? sh.fail("Invalid path, not directory,\r\nor directory not empty") : 0;
}

// Clears through the video BIOS, not standard output, so a redirection does not catch it. Function
// 06h with AL 0 blanks the window from row 0, column 0 to DX in attribute 07h; with 25 rows and 80
// columns DX is 184Fh.
int builtin_cls(Shell& sh, const std::vector<std::string>&) {
  Regs r;
  r.ax = 0x0600;
  r.bx = 0x0700;
  r.dx = uint16_t(peek8(kBiosDataSeg, kBdaRowsMinus1) << 8 | (peek16(kBiosDataSeg, kBdaColumns) - 1));
  call_interrupt(0x10, r);
  // The registers are reset so that function 02h gets page 0 and position 0,0 instead of the
  // attribute in BH and the corner in DX.
  r = Regs{};
  r.ax = 0x0200;
  call_interrupt(0x10, r);
  (void)sh;
  return 0;
}

int builtin_ver(Shell& sh, const std::vector<std::string>&) {
  Regs r = sh.dos(0x3000);
  char text[40];
  // DOS gives the major version in AL and the minor in AH, so 3 and 30 print as 3.30.
  std::snprintf(text, sizeof text, "\r\nDOS Version %u.%02u\r\n", r.al(), r.ah());
  sh.line(text);
  return 0;
}

int builtin_rem(Shell&, const std::vector<std::string>&) { return 0; }

using Builtin = int (*)(Shell&, const std::vector<std::string>&);
struct Command {
  const char* name;
  Builtin run;
};
// ECHO and SET need the text as typed, not split into words, so run_command handles them ahead of
// this table and its loop passes over null entries.
constexpr std::array<Command, 18> kCommands = {{
    {"DIR", shell_dir},     {"COPY", shell_copy},   {"DEL", shell_del},      {"ERASE", shell_del},
    {"REN", shell_ren},     {"RENAME", shell_ren},  {"TYPE", shell_type},    {"MD", builtin_md},
    {"MKDIR", builtin_md},  {"CD", builtin_cd},     {"CHDIR", builtin_cd},   {"RD", builtin_rd},
    {"RMDIR", builtin_rd},  {"CLS", builtin_cls},   {"VER", builtin_ver},    {"REM", builtin_rem},
    {"ECHO", nullptr},      {"SET", nullptr},
}};

int echo(Shell& sh, const std::string& rest) {
  // The first character of rest is the separator and is not printed. "ECHO." therefore prints an
  // empty line, while "ECHO" with nothing but blanks reports the state.
  std::string text = rest.empty() ? rest : rest.substr(1);
  std::string word = shell_upper(trim(text));
  if (rest.empty() || (word.empty() && rest[0] != '.')) return sh.line("ECHO is on"), 0;
  if (word == "ON" || word == "OFF") return 0;
  sh.line(text);
  return 0;
}

int set(Shell& sh, const std::string& rest) {
  uint16_t env = peek16(sh.psp(), kPspEnvironment);
  std::string text = trim(rest);
  if (text.empty()) {
    for (const auto& v : environment_variables(env)) sh.line(v);
    return 0;
  }
  // The first "=" splits the text, so a value may hold more of them. "SET a = b" sets A to " b":
  // the name is trimmed, but the blank after the sign stays.
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return sh.fail("Syntax error");
  if (!set_environment_value(env, shell_upper(trim(text.substr(0, eq))), text.substr(eq + 1)))
    return sh.fail("Out of environment space");
  return 0;
}

// The program a command names, found with .COM, .EXE or .QEL in the
// directory it gives, else in the current directory and along PATH; ""
// when there is none.  The run time's own name needs no file.
std::string find_program(Shell& sh, const std::string& token) {
  std::string dir, name;
  split_path(token, &dir, &name);
  if (name.empty() || has_wildcards(name)) return "";
  std::string upper = shell_upper(name);
  if (upper == "QELRUN" || upper == "QELRUN.EXE" || upper == "QELRUN.COM") return token;  // load and execute knows it
  size_t dot = upper.rfind('.');
  std::vector<std::string> extensions = {".COM", ".EXE", ".QEL"};
  // A name with one of the three extensions is looked for as it stands; with another, such as
  // "GAME.BAT", it is no program.
  if (dot != std::string::npos) {
    std::string ext = upper.substr(dot);
    if (ext != ".COM" && ext != ".EXE" && ext != ".QEL") return "";
    extensions = {""};
  }
  std::vector<std::string> dirs = {dir};
  std::string path;
  if (dir.empty() && environment_value(peek16(sh.psp(), kPspEnvironment), "PATH", &path)) {
    // PATH is searched only for a name without a directory. "C:\BIN;;D:\" adds "C:\BIN\" and
    // "D:\", the empty entry being skipped.
    for (size_t at = 0; at <= path.size();) {
      size_t semi = std::min(path.find(';', at), path.size());
      std::string d = path.substr(at, semi - at);
      if (!d.empty()) dirs.push_back(d.back() == '\\' ? d : d + "\\");
      at = semi + 1;
    }
  }
  // Directories come before extensions: a .QEL file in the current directory is chosen over a .COM
  // file along PATH.
  for (const auto& d : dirs)
    for (const auto& ext : extensions)
      for (const auto& f : sh.find(d + name + ext, 0)) return d + f.name;
  return "";
}

int run_program(Shell& sh, const std::string& token, const std::string& tail) {
  std::string program = find_program(sh, token);
  if (program.empty()) return sh.fail("Bad command or file name");
  int exit = sh.exec(program, tail);
  // A result of zero or more is the child's exit word, of which the low byte is the status: 0103h
  // gives 3. A negative result is a DOS error code with its sign changed.
  if (exit >= 0) return exit & 0xFF;
  return sh.fail(exit == -int(kDosOutOfMemory) ? "Not enough memory" : "Bad command or file name");
}

// A drive change: "D:".
int change_drive(Shell& sh, char letter) {
  int drive = shell_upper(std::string(1, letter))[0] - 'A';
  Regs r;
  r.dx = uint16_t(drive);
  // Function 0Eh reports no error for an invalid drive, so the current drive is read back to see
  // whether the change took place. It counts from 0 for A, unlike 36h.
  sh.dos(0x0E00, {}, {}, r);
  return sh.current_drive() == drive ? 0 : sh.fail("Invalid drive specification");
}

int run_command(Shell& sh, const std::string& line, bool* leave) {
  size_t n = 0;
  while (n < line.size() && (isalnum(uint8_t(line[n])) || line[n] == '_' || line[n] == '-')) n++;
  std::string name = shell_upper(line.substr(0, n)), rest = line.substr(n);
  if (n == 1 && rest.size() >= 1 && rest[0] == ':' && trim(rest.substr(1)).empty()) return change_drive(sh, line[0]);
  // A command name may be followed directly by one of these characters, so "CD\BIN" and "CD.."
  // work, while "DIRX" is looked for as a program.
  bool separate = rest.empty() || delimiter(rest[0]) || rest[0] == '/' || rest[0] == '\\' || rest[0] == '.' ||
                  rest[0] == '+';
  if (separate && name == "EXIT") return *leave = true, 0;
  if (separate && name == "ECHO") return echo(sh, rest);
  if (separate && name == "SET") return set(sh, rest);
  for (const auto& c : kCommands)
    if (separate && c.run && name == c.name) return c.run(sh, words(rest));
  // The program's name is cut afresh from the line, since it may hold a drive, a path and an
  // extension. "C:\GAME.EXE/X 1" gives the tail "/X 1".
  size_t end = 0;
  while (end < line.size() && !blank(line[end]) && line[end] != '/') end++;
  return run_program(sh, line.substr(0, end), line.substr(end));
}

// A line typed at the prompt, with the keyboard BIOS, echoed.
bool read_line(Shell& sh, std::string* line) {
  line->clear();
  for (;;) {
    Regs r;
    r.ax = 0x0000;
    call_interrupt(0x16, r);
    // Keys without a character, such as the function keys, give 0 here and are ignored below.
    char c = char(r.al());
    if (c == '\r') return sh.out("\r\n"), true;
    if (c == '\b') {
      // Steps back, blanks the character and steps back again; on an empty line nothing is sent,
      // so the prompt stays.
      if (!line->empty()) line->pop_back(), sh.out("\b \b");
    } else if (uint8_t(c) >= ' ' && line->size() < kMaxLine) {
      *line += c;
      sh.out(std::string(1, c));
    }
  }
}

int interactive(Shell& sh) {
  bool leave = false;
  int status = 0;
  std::string line;
  while (!leave) {
    sh.out(sh.current_dir(sh.current_drive()) + ">");
    read_line(sh, &line);
    status = sh.run_line(line, &leave);
    if (!leave) sh.out("\r\n");
  }
  return status;
}

}  // namespace

int Shell::run_line(std::string line, bool* leave) {
  std::string target;
  bool append = false;
  take_redirections(&line, &target, &append);
  line = trim(line);
  while (!line.empty() && line[0] == '@') line = trim(line.substr(1));
  // A line left empty ends here, before the target is opened, so "> X" alone creates no file.
  if (line.empty()) return 0;
  if (!target.empty()) {
    // Appending opens the file for writing and creates it if that fails; the seek with function
    // 42h then moves to its end.
    int h = append ? open(target, 1) : create(target);
    if (h < 0 && append) h = create(target);
    if (h < 0) return fail("File creation error");
    if (append) {
      Regs r;
      r.bx = uint16_t(h);
      dos(0x4202, {}, {}, r);
    }
    output = h;
  }
  int status = run_command(*this, line, leave);
  // The handle must be closed and reset here, or the next prompt and command would still write to
  // the file.
  if (output != 1) {
    close(output);
    output = 1;
  }
  return status;
}

uint16_t run_command_interpreter(const ChildProgram& child) {
  Shell sh(child.psp);
  if (!sh.ready()) return exit_word(0, 1);
  std::string tail = trim(child.tail);
  // The command may follow the switch without a blank, as in "/CDIR". Any other tail leads to the
  // prompt.
  if (tail.size() >= 2 && tail[0] == '/' && (tail[1] == 'C' || tail[1] == 'c')) {
    bool leave = false;
    return exit_word(0, sh.run_line(tail.substr(2), &leave));
  }
  return exit_word(0, interactive(sh));
}

}  // namespace qel
