/*
 * Gives the command interpreter its DOS calls, each made through an interrupt with its data in one
 * work block allocated at construction. Names, search results, program parameters and file data
 * have fixed places in that block, so a call overwrites what the last one of its kind left there,
 * and results are copied out into C++ strings before returning. The functions at the end work on
 * strings alone and do not touch the block.
 */
#include "pc/shell.h"

#include "pc/dos_memory.h"
#include "pc/memory.h"
#include "pc/psp.h"

namespace qel {

namespace {

// The work block: two names, a DTA, load and execute's parameter block,
// tail and FCBs, then the copy buffer.
constexpr uint16_t kName1 = 0x000, kName2 = 0x080, kDta = 0x100, kBuffer = 0x200;
// The parameter block takes 14 bytes and ends before the tail at 150h. The tail has 80h bytes: a
// length, up to 126 characters and a CR.
constexpr uint16_t kExecBlock = 0x140, kExecTail = 0x150, kExecFcb1 = 0x1D0, kExecFcb2 = 0x1E0;
constexpr uint16_t kBufferSize = 0x1000;
constexpr uint16_t kWorkParagraphs = (kBuffer + kBufferSize) / 16;
// With its closing zero a name fills at most the 128 bytes between kName1 and kName2.
constexpr size_t kNameMax = 127;

// DTA fields of a search result.
constexpr uint16_t kFoundAttributes = 21, kFoundTime = 22, kFoundDate = 24, kFoundSize = 26, kFoundName = 30;

}  // namespace

// A failed allocation leaves work_ 0, which ready() reports; check it before making calls that use
// the block.
Shell::Shell(uint16_t psp) : psp_(psp), work_(dos_allocate(kWorkParagraphs)) {}

Shell::~Shell() {
  // A redirected output handle belongs to the shell and is closed here; standard output is left
  // open.
  if (output != 1) close(output);
  if (work_) dos_release(work_);
}

void Shell::out(std::string_view text) {
  Regs r;
  r.ax = 0x4000;
  r.bx = uint16_t(output);
  for (size_t at = 0; at < text.size(); at += kBufferSize) {
    size_t n = std::min<size_t>(kBufferSize, text.size() - at);
    write_block(work_, kBuffer, text.data() + at, n);
    r.cx = uint16_t(n);
    r.ds = work_;
    r.dx = kBuffer;
    // The call works on a copy, since DOS returns its result in AX and the next piece needs 4000h
    // there again.
    Regs call = r;
    call_interrupt(0x21, call);
  }
}

Regs Shell::dos(uint16_t ax, std::string_view name, std::string_view second, Regs r) {
  auto put = [&](uint16_t at, std::string_view text) {
    size_t n = std::min(text.size(), kNameMax);
    write_block(work_, at, text.data(), n);
    poke8(work_, uint16_t(at + n), 0);
  };
  r.ax = ax;
  // An empty name leaves DS:DX as the caller set it, which is how read and write pass their
  // buffer.
  if (!name.empty()) {
    put(kName1, name);
    r.ds = work_;
    r.dx = kName1;
  }
  if (!second.empty()) {
    put(kName2, second);
    r.es = work_;
    r.di = kName2;
  }
  call_interrupt(0x21, r);
  return r;
}

std::vector<Shell::Found> Shell::find(const std::string& pattern, uint8_t attributes) {
  Regs set;
  set.ds = work_;
  set.dx = kDta;
  // Points DOS at the work block's DTA first, as both search functions leave their results there.
  dos(0x1A00, {}, {}, set);
  std::vector<Found> found;
  Regs search;
  search.cx = attributes;
  // 4Fh carries on from the search state in the DTA, so nothing may disturb it until the carry
  // flag ends the loop.
  for (Regs r = dos(0x4E00, pattern, {}, search); !r.carry(); r = dos(0x4F00)) {
    Found f;
    char name[14] = {};
    // Reads 13 bytes into a zeroed 14, so the name is terminated in any case.
    read_block(work_, kDta + kFoundName, name, 13);
    f.name = name;
    f.attributes = peek8(work_, kDta + kFoundAttributes);
    f.time = peek16(work_, kDta + kFoundTime);
    f.date = peek16(work_, kDta + kFoundDate);
    f.size = peek32(work_, kDta + kFoundSize);
    found.push_back(f);
  }
  return found;
}

int Shell::open(const std::string& name, uint8_t access) {
  Regs r = dos(uint16_t(0x3D00 | access), name);
  return r.carry() ? -1 : r.ax;
}

int Shell::create(const std::string& name) {
  Regs r = dos(0x3C00, name);
  return r.carry() ? -1 : r.ax;
}

void Shell::close(int handle) {
  Regs r;
  r.bx = uint16_t(handle);
  dos(0x3E00, {}, {}, r);
}

int Shell::read(int handle, std::string* bytes) {
  Regs r;
  r.bx = uint16_t(handle);
  r.cx = kBufferSize;
  r.ds = work_;
  r.dx = kBuffer;
  r = dos(0x3F00, {}, {}, r);
  if (r.carry()) return -1;
  // At the end of the file AX is 0, so the string becomes empty and the result is 0, not -1.
  bytes->resize(r.ax);
  read_block(work_, kBuffer, bytes->data(), r.ax);
  return r.ax;
}

bool Shell::write(int handle, std::string_view bytes) {
  // Empty input makes no call at all, because a write of no bytes would cut the file.
  for (size_t at = 0; at < bytes.size(); at += kBufferSize) {
    size_t n = std::min<size_t>(kBufferSize, bytes.size() - at);
    write_block(work_, kBuffer, bytes.data() + at, n);
    Regs r;
    r.bx = uint16_t(handle);
    r.cx = uint16_t(n);
    r.ds = work_;
    r.dx = kBuffer;
    r = dos(0x4000, {}, {}, r);
    // DOS reports a full disk as a short count without carry, so the count is compared too.
    if (r.carry() || r.ax != n) return false;
  }
  return true;
}

void Shell::cut(int handle) {
  Regs r;
  r.bx = uint16_t(handle);
  r.cx = 0;
  dos(0x4000, {}, {}, r);
}

int Shell::exec(const std::string& program, const std::string& tail) {
  size_t n = std::min<size_t>(tail.size(), 126);
  poke8(work_, kExecTail, uint8_t(n));
  write_block(work_, kExecTail + 1, tail.data(), n);
  poke8(work_, uint16_t(kExecTail + 1 + n), '\r');
  // The FCBs are parsed from the shortened tail, so they match what the program is given.
  fill_default_fcbs(work_, kExecFcb1, kExecFcb2, tail.substr(0, n));
  // Environment segment 0 gives the child a copy of its parent's environment.
  poke16(work_, kExecBlock, 0);
  poke32(work_, kExecBlock + 2, far_ptr(work_, kExecTail));
  poke32(work_, kExecBlock + 6, far_ptr(work_, kExecFcb1));
  poke32(work_, kExecBlock + 10, far_ptr(work_, kExecFcb2));
  Regs r;
  r.bx = kExecBlock;
  r.es = work_;
  r = dos(0x4B00, program, {}, r);
  if (r.carry()) return -int(r.ax);
  // 4Dh gives the exit code in AL and the way the program ended in AH.
  return dos(0x4D00).ax;
}

int Shell::current_drive() { return dos(0x1900).al(); }

std::string Shell::current_dir(int drive) {
  Regs r;
  // 47h counts drives from 1 for A:, with 0 for the current one, while this class counts from 0.
  r.dx = uint16_t(drive + 1);
  r.ds = work_;
  r.si = kName1;
  r = dos(0x4700, {}, {}, r);
  char text[65] = {};
  if (!r.carry()) read_block(work_, kName1, text, 64);
  // DOS returns the path without drive or leading backslash, so both are added; if the call fails,
  // the root is given.
  return std::string(1, char('A' + drive)) + ":\\" + text;
}

char Shell::ask_key() {
  Regs r;
  r.ax = 0x0000;
  call_interrupt(0x16, r);
  char c = char(r.al());
  // Control codes, and the 0 that stands for an extended key, are echoed as a blank but returned
  // unchanged.
  out(std::string(1, c >= ' ' ? c : ' ') + "\r\n");
  return c;
}

// Changes only a to z; other characters, such as accented letters, stay as they are.
std::string shell_upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

void split_path(const std::string& path, std::string* dir, std::string* name) {
  // The separator stays with the directory, so dir and name joined give the path again.
  size_t cut = path.find_last_of("\\/:");
  *dir = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  *name = cut == std::string::npos ? path : path.substr(cut + 1);
}

bool has_wildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Base and extension are filled separately: "REPORT.TXT" with "A?.*" gives "AE" and "TXT", so
// "AE.TXT".
std::string apply_template(const std::string& name, const std::string& pattern) {
  auto parts = [](const std::string& s, std::string* base, std::string* ext) {
    size_t dot = s.rfind('.');
    *base = s.substr(0, dot);
    *ext = dot == std::string::npos ? "" : s.substr(dot + 1);
  };
  auto fill = [](const std::string& from, const std::string& tmpl) {
    std::string out;
    for (size_t i = 0; i < tmpl.size(); i++) {
      // A star takes the rest of the name from this position and ends the part; template
      // characters after it are ignored.
      if (tmpl[i] == '*') return out + (i < from.size() ? from.substr(i) : "");
      if (tmpl[i] == '?') {
        // A question mark beyond the end of the name adds nothing.
        if (i < from.size()) out += from[i];
      } else {
        out += tmpl[i];
      }
    }
    return out;
  };
  std::string nb, ne, pb, pe;
  parts(name, &nb, &ne);
  parts(pattern, &pb, &pe);
  std::string base = fill(nb, pb), ext = fill(ne, pe);
  return ext.empty() ? base : base + "." + ext;
}

std::string with_commas(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); i++) {
    // A comma goes in where a multiple of three digits remains: in 54645 that is at i = 2, giving
    // 54,645.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace qel
