// The command interpreter's commands over files: DIR, COPY, DEL, REN and
// TYPE, with the listings and messages of DOS.
#include <cstdio>

#include "pc/shell.h"

namespace qel {

namespace {

constexpr char kEndOfText = 0x1A;  // ^Z, where a text file ends

// A word that begins with a slash counts as a switch, so a path such as /SUB is not taken as an
// argument; a slash further in is left to the path code.
bool is_switch(const std::string& word) { return !word.empty() && word[0] == '/'; }

// The arguments that are not switches; the switches in *switches (upper case).
std::vector<std::string> split_switches(const std::vector<std::string>& args, std::vector<std::string>* switches) {
  std::vector<std::string> plain;
  // The conditional yields a reference to one of the two vectors, so the word goes straight into
  // the right one. Plain words keep the case they were typed in.
  for (const auto& a : args) (is_switch(a) ? *switches : plain).push_back(is_switch(a) ? shell_upper(a) : a);
  return plain;
}

// A colon counts too: "C:" stands for the current directory of that drive, and a file name may
// follow it with no backslash between.
bool ends_in_separator(const std::string& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}

// True when the path (no wildcards) names a directory.
bool is_directory(Shell& sh, const std::string& path) {
  if (path.empty() || has_wildcards(path)) return false;
  // Such a path is taken as a directory without asking DOS, so a missing one shows up only when a
  // later call uses it.
  if (ends_in_separator(path)) return true;
  std::string dir, name;
  split_path(path, &dir, &name);
  if (name == "." || name == "..") return true;
  // Attribute 10h makes the search return directories beside ordinary files, so each result still
  // has to be tested.
  for (const auto& f : sh.find(path, 0x10))
    if (f.directory()) return true;
  return false;
}

// The full DOS path of the directory part of `path`: "C:\SUB".
std::string directory_of(Shell& sh, const std::string& path) {
  std::string dir, name;
  split_path(shell_upper(path), &dir, &name);
  int drive = sh.current_drive();
  if (dir.size() >= 2 && dir[1] == ':') {
    drive = dir[0] - 'A';
    dir.erase(0, 2);
  }
  // A relative path starts from the current directory of its own drive, which need not be the
  // current drive; substr(3) drops the "C:\" in front.
  std::string start = dir.empty() || (dir[0] != '\\' && dir[0] != '/') ? sh.current_dir(drive).substr(3) : "";
  std::vector<std::string> parts;
  // With C:\A\B current, ..\X.TXT gives start "A\B" and dir "..\": A and B are pushed, the two
  // dots pop B, and the result is C:\A. Empty parts from doubled or trailing separators drop out,
  // and two dots at the root change nothing.
  for (const std::string& text : {start, dir}) {
    for (size_t at = 0; at <= text.size();) {
      size_t cut = std::min(text.find_first_of("\\/", at), text.size());
      std::string part = text.substr(at, cut - at);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      // Stepping past the cut also ends the loop: for the last part cut is text.size(), so at
      // becomes greater than it.
      at = cut + 1;
    }
  }
  std::string out = std::string(1, char('A' + drive)) + ":";
  for (const auto& p : parts) out += "\\" + p;
  // Only the root ends in a backslash; full_name looks for it before it adds its own.
  return parts.empty() ? out + "\\" : out;
}

// directory_of drops the last name of its path, so an X is added for it to drop and dir is kept
// whole.
std::string full_name(Shell& sh, const std::string& dir, const std::string& name) {
  std::string d = directory_of(sh, dir + "X");
  return (d.back() == '\\' ? d : d + "\\") + shell_upper(name);
}

// DOS packs the day in bits 0-4, the month in bits 5-8 and the years since 1980 above them: 1C22h
// is day 2, month 1, year 14, printed 01-02-94. The remainder by 100 turns 2000 into 00.
std::string dos_date(uint16_t date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%02u", (date >> 5) & 15u, date & 31u, ((date >> 9) + 80u) % 100u);
  return text;
}

std::string dos_time(uint16_t time) {
  unsigned h = time >> 11, m = (time >> 5) & 63;
  char text[16];
  // Hours 0 and 12 both print as 12, told apart by the letter: 6000h is hour 12 and gives 12:00p,
  // while 0000h gives 12:00a.
  std::snprintf(text, sizeof text, "%2u:%02u%c", h % 12 == 0 ? 12 : h % 12, m, h < 12 ? 'a' : 'p');
  return text;
}

// One line of a listing: "NAME     EXT          1,234 01-02-94  12:00p".
std::string listing_line(const Shell::Found& f) {
  std::string base = f.name, ext;
  size_t dot = f.name.rfind('.');
  // The name is cut at its last dot, but "." and ".." stay whole in the first column: the dot must
  // not come first, and ".." is excluded by name because its last dot is at index 1.
  if (dot != std::string::npos && dot > 0 && f.name != "..") base = f.name.substr(0, dot), ext = f.name.substr(dot + 1);
  char text[80];
  std::snprintf(text, sizeof text, "%-8s %-3s%14s %s  %s", base.c_str(), ext.c_str(),
                f.directory() ? "    <DIR>     " : with_commas(f.size).c_str(), dos_date(f.date).c_str(),
                dos_time(f.time).c_str());
  return text;
}

// Function 36h takes 0 for the default drive and 1 for A:, hence the added one. It returns sectors
// per cluster in AX, free clusters in BX and bytes per sector in CX; the product is worked out in
// 64 bits because it outgrows 16. AX is FFFFh for an invalid drive, which counts as 0 bytes free.
uint64_t free_bytes(Shell& sh, int drive) {
  Regs r;
  r.dx = uint16_t(drive + 1);
  r = sh.dos(0x3600, {}, {}, r);
  return r.ax == 0xFFFF ? 0 : uint64_t(r.ax) * r.bx * r.cx;
}

// Compares full upper-case names, not contents, so A.TXT and .\a.txt are the same file and neither
// has to exist.
bool same_file(Shell& sh, const std::string& a, const std::string& b) {
  std::string da, na, db, nb;
  split_path(a, &da, &na);
  split_path(b, &db, &nb);
  return full_name(sh, da, na) == full_name(sh, db, nb);
}

// Copies one file's bytes into an open handle: everything, or in text mode
// what comes before the first ^Z.  False if the source cannot be read.
bool append_file(Shell& sh, const std::string& from, int to, bool text) {
  int in = sh.open(from, 0);
  if (in < 0) return false;
  std::string chunk;
  bool ok = true;
  while (ok && sh.read(in, &chunk) > 0) {
    size_t end = text ? chunk.find(kEndOfText) : std::string::npos;
    // The part of the chunk before ^Z is still written, but not the ^Z, which callers add once at
    // the end if they want it. A failed write ends the loop and makes the result false.
    ok = sh.write(to, end == std::string::npos ? chunk : chunk.substr(0, end));
    if (end != std::string::npos) break;
  }
  sh.close(in);
  return ok;
}

// A plain copy, which keeps the source's date and time.
bool copy_file(Shell& sh, const std::string& from, const std::string& to, bool text) {
  int out = sh.create(to);
  if (out < 0) return false;
  bool ok = append_file(sh, from, out, text);
  if (ok && text && !sh.write(out, std::string(1, kEndOfText))) ok = false;
  // append_file has closed its handle, so the source is opened again for its date. Function 5700h
  // returns the time in CX and the date in DX, where 5701h expects them, so only the handle in BX
  // changes. This comes after the last write, which would otherwise set a new date.
  int in = sh.open(from, 0);
  if (in >= 0) {
    Regs r;
    r.bx = uint16_t(in);
    r = sh.dos(0x5700, {}, {}, r);
    r.bx = uint16_t(out);
    sh.dos(0x5701, {}, {}, r);
    sh.close(in);
  }
  sh.close(out);
  return ok;
}

std::string copied(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%9d file(s) copied", n);
  return text;
}

// COPY A+B+C [DEST]: the sources one after the other (each to its first
// ^Z unless /B), ended by ^Z; DEST is the first source when not given.
int concatenate(Shell& sh, const std::vector<std::string>& sources, std::string dest, bool text) {
  std::vector<std::string> files;
  for (const auto& s : sources) {
    std::string dir, name;
    split_path(s, &dir, &name);
    // A search result holds a bare name, so the directory typed with the source is put back in
    // front of it.
    for (const auto& f : sh.find(s, 0)) files.push_back(dir + f.name);
  }
  if (files.empty()) return sh.line("File not found - " + sources[0]), sh.fail(copied(0));
  bool onto_first = dest.empty() || same_file(sh, dest, files[0]);
  if (dest.empty()) dest = files[0];
  // Creating the file would empty it, so when the result goes onto the first source that file is
  // opened for reading and writing instead, and its bytes stay in place.
  int out = onto_first ? sh.open(dest, 2) : sh.create(dest);
  if (out < 0) return sh.fail(copied(0));
  int status = 0;
  for (size_t i = 0; i < files.size(); i++) {
    sh.line(shell_upper(files[i]));
    if (i == 0 && onto_first) {
      std::string chunk, kept;
      while (sh.read(out, &chunk) > 0) kept += chunk;
      size_t end = text ? kept.find(kEndOfText) : std::string::npos;
      Regs r;
      r.bx = uint16_t(out);
      // The first source is already there, so only the write position moves: to its ^Z, which the
      // next source then overwrites, or to its end. Function 4200h takes the offset in CX:DX;
      // 70000 is 11170h, so CX is 1 and DX is 1170h.
      uint32_t at = uint32_t(end == std::string::npos ? kept.size() : end);
      r.cx = uint16_t(at >> 16);
      r.dx = uint16_t(at);
      sh.dos(0x4200, {}, {}, r);
    } else if (same_file(sh, files[i], dest)) {
      // A later source that is also the destination has been emptied or written over by now, so it
      // is skipped and the rest still follow.
      sh.line("Content of destination lost before copy");
      status = 1;
    } else if (!append_file(sh, files[i], out, text)) {
      status = 1;
    }
  }
  if (text) sh.write(out, std::string(1, kEndOfText));
  // A first source opened in place may have held more bytes after its ^Z than were written since,
  // so the file has to end at the current position.
  sh.cut(out);
  sh.close(out);
  sh.line(copied(1));
  return status;
}

}  // namespace

int shell_dir(Shell& sh, const std::vector<std::string>& args) {
  std::vector<std::string> switches;
  std::vector<std::string> plain = split_switches(args, &switches);
  bool wide = false;
  for (const auto& s : switches) {
    if (s == "/W") wide = true;
    else if (s != "/P" && s.rfind("/A", 0) != 0 && s.rfind("/O", 0) != 0) return sh.fail("Invalid switch - " + s);
  }
  if (plain.size() > 1) return sh.fail("Too many parameters - " + plain[1]);
  std::string pattern = plain.empty() ? "" : plain[0];
  // The argument becomes a search pattern: C: turns into C:*.*, a directory SUB into SUB\*.*, and
  // a name without a dot, such as READ*, into READ*.* so that it matches with any extension.
  if (pattern.empty() || ends_in_separator(pattern)) {
    pattern += "*.*";
  } else if (is_directory(sh, pattern)) {
    pattern += "\\*.*";
  } else {
    std::string dir, name;
    split_path(pattern, &dir, &name);
    if (name.find('.') == std::string::npos) pattern += ".*";
  }
  std::string directory = directory_of(sh, pattern);
  sh.line("");
  sh.line(std::string(" Volume in drive ") + directory[0] + " has no label");
  sh.line(" Directory of " + directory);
  sh.line("");
  std::vector<Shell::Found> found = sh.find(pattern, 0x10);
  // The heading is already out at this point, so an empty directory still shows which one was
  // searched.
  if (found.empty()) return sh.fail("File not found");
  uint64_t bytes = 0;
  for (size_t i = 0; i < found.size(); i++) {
    const auto& f = found[i];
    if (!f.directory()) bytes += f.size;
    if (!wide) {
      sh.line(listing_line(f));
      continue;
    }
    char cell[20];
    // A bracketed 8.3 name takes at most 14 characters, so five cells of 16 fill an 80-column
    // line. The last entry also ends its line, even when the row is not full.
    std::snprintf(cell, sizeof cell, "%-16s", f.directory() ? ("[" + f.name + "]").c_str() : f.name.c_str());
    sh.out(cell);
    if (i % 5 == 4 || i + 1 == found.size()) sh.out("\r\n");
  }
  char text[80];
  std::snprintf(text, sizeof text, "%9zu file(s)%15s bytes", found.size(), with_commas(bytes).c_str());
  sh.line(text);
  // The width of 32 is the 9, 8 and 15 characters before "bytes" in the line above, so the two
  // figures end in the same column.
  std::snprintf(text, sizeof text, "%32s bytes free", with_commas(free_bytes(sh, directory[0] - 'A')).c_str());
  sh.line(text);
  return 0;
}

int shell_copy(Shell& sh, const std::vector<std::string>& args) {
  std::vector<std::string> switches;
  std::vector<std::string> plain = split_switches(args, &switches);
  bool binary = false, text_given = false;
  for (const auto& s : switches) {
    if (s == "/B") binary = true;
    else if (s == "/A") text_given = true;
    else if (s != "/V" && s != "/Y" && s != "/-Y") return sh.fail("Invalid switch - " + s);
  }
  // "A + B", "A+ B" and "A +B" all join their sources.
  std::vector<std::string> sources;
  std::string joined;
  size_t i = 0;
  for (; i < plain.size(); i++) {
    // A word belongs to the sources while a plus ends the text so far or begins the word. "A + B
    // C" joins to "A+B" and stops at C, which leaves i at the destination.
    if (!joined.empty() && joined.back() != '+' && plain[i][0] != '+') break;
    joined += plain[i];
  }
  for (size_t at = 0; at <= joined.size();) {
    size_t plus = std::min(joined.find('+', at), joined.size());
    // Empty pieces are skipped, so "A++B" gives just A and B.
    if (plus > at) sources.push_back(joined.substr(at, plus - at));
    at = plus + 1;
  }
  if (sources.empty()) return sh.fail("Required parameter missing");
  if (i + 1 < plain.size()) return sh.fail("Too many parameters - " + plain[i + 1]);
  std::string dest = i < plain.size() ? plain[i] : "";
  bool many = has_wildcards(sources[0]);
  bool dest_is_dir = dest.empty() || is_directory(sh, dest);
  // Wildcards with one plain file name as destination also join: COPY *.TXT ALL.TXT makes one
  // file. Joining is in text mode unless /B is given, whereas a plain copy is binary unless /A is
  // given.
  if (sources.size() > 1 || (many && !dest_is_dir && !has_wildcards(dest)))
    return concatenate(sh, sources, dest, !binary);
  std::string source = is_directory(sh, sources[0]) ? sources[0] + "\\*.*" : sources[0];
  many = many || source != sources[0];
  std::string dir, name;
  split_path(source, &dir, &name);
  std::vector<Shell::Found> found = sh.find(source, 0);
  if (found.empty()) return sh.line("File not found - " + sources[0]), sh.fail(copied(0));
  // With the backslash added, split_path puts the whole destination in dest_dir and leaves no
  // name. An empty destination stays empty, which means the current directory.
  if (dest_is_dir && !dest.empty() && !ends_in_separator(dest)) dest += "\\";
  std::string dest_dir, dest_name;
  split_path(dest, &dest_dir, &dest_name);
  int n = 0, status = 0;
  for (const auto& f : found) {
    std::string target = dest_dir + (dest_is_dir ? f.name : has_wildcards(dest_name) ? apply_template(f.name, dest_name)
                                                                                      : dest_name);
    if (many) sh.line(shell_upper(dir + f.name));
    // This test has to come before copy_file, whose first act is to create the target and so empty
    // the source.
    if (same_file(sh, dir + f.name, target)) {
      sh.line("File cannot be copied onto itself");
      status = 1;
    } else if (copy_file(sh, dir + f.name, target, text_given)) {
      n++;
    } else {
      sh.line("Access denied");
      status = 1;
    }
  }
  sh.line(copied(n));
  return status;
}

int shell_del(Shell& sh, const std::vector<std::string>& args) {
  std::vector<std::string> switches;
  std::vector<std::string> plain = split_switches(args, &switches);
  if (plain.empty()) return sh.fail("Required parameter missing");
  if (plain.size() > 1) return sh.fail("Too many parameters - " + plain[1]);
  std::string pattern = is_directory(sh, plain[0]) ? plain[0] + (ends_in_separator(plain[0]) ? "*.*" : "\\*.*")
                                                   : plain[0];
  std::string dir, name;
  split_path(pattern, &dir, &name);
  // Only a pattern for the whole directory asks first, including one made from a directory name
  // above; *.TXT does not. An answer other than Y leaves with status 0 and nothing deleted.
  if (name == "*.*" || name == "*") {
    sh.line("All files in directory will be deleted!");
    sh.out("Are you sure (Y/N)?");
    char answer = sh.ask_key();
    if (answer != 'y' && answer != 'Y') return 0;
  }
  // The list is complete before the first deletion, so removing files cannot disturb the search. A
  // file that cannot be deleted is reported and the others are still tried.
  std::vector<Shell::Found> found = sh.find(pattern, 0);
  if (found.empty()) return sh.fail("File not found");
  int status = 0;
  for (const auto& f : found)
    if (sh.dos(0x4100, dir + f.name).carry()) status = sh.fail("Access denied");
  return status;
}

int shell_ren(Shell& sh, const std::vector<std::string>& args) {
  std::vector<std::string> switches;
  std::vector<std::string> plain = split_switches(args, &switches);
  if (plain.size() < 2) return sh.fail("Required parameter missing");
  if (plain.size() > 2) return sh.fail("Too many parameters - " + plain[2]);
  // The new name takes the directory of the old one, so it may not carry a drive or path itself.
  if (plain[1].find_first_of("\\/:") != std::string::npos) return sh.fail("Invalid parameter");
  std::string dir, name;
  split_path(plain[0], &dir, &name);
  std::vector<Shell::Found> found = sh.find(plain[0], 0);
  if (found.empty()) return sh.fail("Duplicate file name or file not found");
  int status = 0;
  for (const auto& f : found) {
    std::string to = has_wildcards(plain[1]) ? apply_template(f.name, shell_upper(plain[1])) : plain[1];
    if (sh.dos(0x5600, dir + f.name, dir + to).carry()) status = sh.fail("Duplicate file name or file not found");
  }
  return status;
}

int shell_type(Shell& sh, const std::vector<std::string>& args) {
  std::vector<std::string> switches;
  std::vector<std::string> plain = split_switches(args, &switches);
  if (plain.empty()) return sh.fail("Required parameter missing");
  if (plain.size() > 1) return sh.fail("Too many parameters - " + plain[1]);
  if (has_wildcards(plain[0])) return sh.fail("Invalid filename or file not found");
  int in = sh.open(plain[0], 0);
  if (in < 0) return sh.fail("File not found - " + plain[0]);
  std::string chunk;
  while (sh.read(in, &chunk) > 0) {
    size_t end = chunk.find(kEndOfText);
    // Output stops at the first ^Z, though the part of the chunk before it is still shown.
    sh.out(end == std::string::npos ? chunk : chunk.substr(0, end));
    if (end != std::string::npos) break;
  }
  sh.close(in);
  return 0;
}

}  // namespace qel
