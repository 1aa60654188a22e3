/*
 * Runs child programs under the emulated DOS: .COM and .EXE images on the emulated CPU, and
 * built-in ones as host functions. Both ways make an environment and a PSP, hand the blocks to the
 * child, and open a ChildScope that switches the DOS state over and restores it at the end. A
 * program ends by throwing ProgramEnd out of an interrupt handler, and the code that started the
 * child catches it and passes on the status. The current PSP, the count of children and the
 * run-time flag are shared state, so children must nest strictly.
 */
#include "pc/dos_exec.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "pc/cpu.h"
#include "pc/dos_drives.h"
#include "pc/dos_environment.h"
#include "pc/dos_files.h"
#include "pc/dos_memory.h"
#include "pc/dos_services.h"
#include "pc/layout.h"
#include "pc/psp.h"

namespace qel {

// Called with the exit code when a run time ends; may be null.
void (*dos_exit_hook)(int code);

namespace {

constexpr uint16_t kComStackBytes = 0x100;  // the least room a .COM gets above its image
constexpr uint16_t kPspHandleTable = 0x18;
constexpr uint16_t kPspHandleCount = 0x32;
constexpr uint16_t kPspHandlePointer = 0x34;

enum TerminationType : uint8_t { kEndNormal = 0, kEndResident = 3 };

uint16_t current_psp = kPspSeg;
uint16_t last_status;  // what 4Dh reports, once
int children;          // programs running below the run time
bool run_time_running = true;  // the current program is a run time (the first, or a child of this system)

// Ends the current program: a run time ends as its OP_EXIT_CODE would,
// an image returns to where it was started.
[[noreturn]] void terminate(uint8_t code, uint8_t type = kEndNormal) {
  // The hook comes first and may leave by itself. If it returns and no child is running, the bare
  // code is thrown; below another program the throw at the end is used.
  if (run_time_running) {
    if (dos_exit_hook) dos_exit_hook(code);
    if (children == 0) throw ProgramEnd{code};  // no run time above it (tests)
  }
  // The type goes into the high byte: a resident end with code 5 gives 0x0305, a normal one
  // 0x0005.
  throw ProgramEnd{uint16_t(type << 8 | code)};
}

// ---- The image file, read through interrupt 21h ----

struct ImageFile {
  uint16_t handle = 0;
  bool open = false;
  ~ImageFile() { close(); }
  void close() {
    // Clearing the flag first makes a second call harmless. That matters because the destructor
    // runs long after the early close, when the handle number may belong to another file.
    if (!std::exchange(open, false)) return;
    Regs r;
    r.ax = 0x3E00;
    r.bx = handle;
    call_interrupt(0x21, r);
  }
};

uint16_t dos_call(Regs& r) {
  call_interrupt(0x21, r);
  return r.carry() ? r.ax : 0;
}

uint16_t seek(const ImageFile& f, uint32_t to, uint8_t how, uint32_t* at) {
  Regs r;
  r.ax = uint16_t(0x4200 | how);
  r.bx = f.handle;
  r.cx = uint16_t(to >> 16);
  r.dx = uint16_t(to);
  if (uint16_t e = dos_call(r)) return e;
  if (at) *at = uint32_t(r.dx) << 16 | r.ax;
  return 0;
}

// Reads n bytes to seg:0000 on, in pieces of 32 KB; a short file is a bad image.
uint16_t read_to(const ImageFile& f, uint16_t seg, uint32_t n) {
  // The offset stays 0 and the segment moves on by 0x800 paragraphs, which is 32 KB, so no piece
  // wraps round its segment. 70000 bytes are read as 32768, 32768 and 4464.
  while (n > 0) {
    uint16_t piece = uint16_t(std::min<uint32_t>(n, 0x8000));
    Regs r;
    r.ax = 0x3F00;
    r.bx = f.handle;
    r.cx = piece;
    r.ds = seg;
    r.dx = 0;
    if (uint16_t e = dos_call(r)) return e;
    if (r.ax != piece) return kDosBadFormat;
    n -= piece;
    seg = uint16_t(seg + 0x800);
  }
  return 0;
}

// ---- The child's memory ----

// A block from the DOS allocator, given back unless kept.
struct Block {
  uint16_t seg = 0;
  ~Block() {
    if (seg) dos_release(seg);
  }
  // Gives up ownership, so the destructor no longer releases the block; the caller must see to it.
  uint16_t keep() { return std::exchange(seg, 0); }
};

uint16_t make_environment(uint16_t from, const std::string& program, Block* block) {
  block->seg = copy_environment(from, program);
  return block->seg ? 0 : kDosNotEnoughMemory;
}

void copy_fcb(uint16_t psp, uint16_t at, FarPtr fcb) {
  // Without an FCB the field stays drive 0 and eleven blanks, an empty name.
  poke8(psp, at, 0);
  fill_block(psp, uint16_t(at + 1), ' ', 11);
  if (fcb) {
    uint8_t bytes[12];
    read_block(far_seg(fcb), far_off(fcb), bytes, sizeof bytes);
    write_block(psp, at, bytes, sizeof bytes);
  }
}

void build_psp(uint16_t psp, uint16_t paragraphs, uint16_t env, FarPtr tail, FarPtr fcb1, FarPtr fcb2) {
  fill_block(psp, 0, 0, 0x100);
  poke16(psp, 0, 0x20CD);  // INT 20h
  poke16(psp, kPspTopOfMemory, uint16_t(psp + paragraphs));
  // The parent is read from current_psp, so the PSP must be built before ChildScope makes the
  // child current.
  poke16(psp, kPspParent, current_psp);
  static const uint8_t handles[kDosHandleCount] = {1, 1, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  write_block(psp, kPspHandleTable, handles, sizeof handles);
  poke16(psp, kPspEnvironment, env);
  poke16(psp, kPspHandleCount, kDosHandleCount);
  poke32(psp, kPspHandlePointer, far_ptr(psp, kPspHandleTable));
  poke8(psp, 0x50, 0xCD);  // INT 21h, RETF: the far-call entry to DOS
  poke8(psp, 0x51, 0x21);
  poke8(psp, 0x52, 0xCB);
  copy_fcb(psp, kPspFcb1, fcb1);
  copy_fcb(psp, kPspFcb2, fcb2);
  // The tail is a length byte followed by text. The copy is cut to kPspTailMax and ended by a
  // carriage return that the length does not count; a null tail gives length 0.
  uint8_t length = tail ? std::min<uint8_t>(peek8(tail), kPspTailMax) : 0;
  poke8(psp, kPspTailLength, length);
  for (uint16_t i = 0; i < length; i++) poke8(psp, uint16_t(kPspTail + i), peek8(far_seg(tail), uint16_t(far_off(tail) + 1 + i)));
  poke8(psp, uint16_t(kPspTail + length), 0x0D);
}

// ---- Loading ----

struct MzHeader {
  uint16_t signature, last_page_bytes, pages, relocations, header_paragraphs, min_alloc, max_alloc;
  uint16_t ss, sp, checksum, ip, cs, relocation_table;
};

struct Loaded {
  FarPtr entry;
  Regs regs;
};

uint16_t load_com(const ImageFile& f, uint32_t size, uint16_t psp, uint16_t paragraphs, Loaded* out) {
  // A .COM has PSP, image and stack in one segment, so at most 64 KB count, however large the
  // block is.
  uint32_t room = std::min<uint32_t>(uint32_t(paragraphs) * 16, 0x10000);
  if (size + 0x100 + kComStackBytes > room) return kDosNotEnoughMemory;
  // Finding the size and reading the header moved the file position, so it must go back to the
  // start.
  if (uint16_t e = seek(f, 0, 0, nullptr)) return e;
  if (uint16_t e = read_to(f, uint16_t(psp + 0x10), size)) return e;
  Regs& r = out->regs;
  r.ds = r.es = r.ss = psp;
  r.sp = uint16_t(room - 2);
  poke16(psp, r.sp, 0);  // a near return ends at PSP:0000, INT 20h
  r.sp = uint16_t(r.sp - 2);
  out->entry = far_ptr(psp, 0x100);
  return 0;
}

// A last_page_bytes of 0 means that the last page is full. With 3 pages, 100 bytes in the last and
// 2 header paragraphs: 1536 - 412 = 1124, less 32 gives 1092.
uint32_t image_bytes(const MzHeader& h) {
  uint32_t bytes = uint32_t(h.pages) * 512 - (h.last_page_bytes ? 512 - (h.last_page_bytes & 511) : 0);
  uint32_t header = uint32_t(h.header_paragraphs) * 16;
  return bytes > header ? bytes - header : 0;
}

uint16_t relocate(const ImageFile& f, const MzHeader& h, uint16_t start, uint16_t scratch) {
  if (uint16_t e = seek(f, h.relocation_table, 0, nullptr)) return e;
  for (uint32_t done = 0; done < h.relocations;) {
    // 64 entries of 4 bytes fill exactly the 256 bytes of the PSP area used as scratch.
    uint16_t n = uint16_t(std::min<uint32_t>(h.relocations - done, 64));
    Regs r;
    r.ax = 0x3F00;
    r.bx = f.handle;
    r.cx = uint16_t(n * 4);
    r.ds = scratch;
    r.dx = 0;
    if (uint16_t e = dos_call(r)) return e;
    if (r.ax != n * 4) return kDosBadFormat;
    for (uint16_t i = 0; i < n; i++) {
      uint16_t off = peek16(scratch, uint16_t(4 * i)), seg = uint16_t(start + peek16(scratch, uint16_t(4 * i + 2)));
      // The entry's segment and the word it points at are both relative to the image. With start
      // 0x1010, entry 0002:0005 names 1012:0005, and a word 0x0030 there becomes 0x1040.
      poke16(seg, off, uint16_t(peek16(seg, off) + start));
    }
    done += n;
  }
  return 0;
}

// Takes as much as the header asks for and memory allows, but no less than its minimum. For 1092
// image bytes base is 16 + 69 = 85; with min_alloc 16 at least 101 are needed, and max_alloc
// 0xFFFF takes the largest free block. If that is too small the result is 0, which is below need,
// so the caller reports lack of memory.
uint16_t exe_paragraphs(const MzHeader& h, uint16_t* need) {
  uint32_t base = 0x10 + (image_bytes(h) + 15) / 16;
  uint32_t least = base + h.min_alloc;
  uint32_t want = std::min<uint32_t>(base + h.max_alloc, 0xFFFF);
  uint16_t largest = dos_largest_free();
  *need = uint16_t(std::min<uint32_t>(least, 0xFFFF));
  if (least > largest) return 0;
  return uint16_t(std::max(least, std::min<uint32_t>(want, largest)));
}

uint16_t load_exe(const ImageFile& f, const MzHeader& h, uint32_t size, uint16_t psp, Loaded* out) {
  uint32_t bytes = image_bytes(h);
  // Checked before anything is loaded: the image and the relocation table must both lie within the
  // file.
  if (bytes == 0 || uint32_t(h.header_paragraphs) * 16 + bytes > size ||
      uint32_t(h.relocation_table) + 4u * h.relocations > size)
    return kDosBadFormat;
  uint16_t start = uint16_t(psp + 0x10);
  if (uint16_t e = seek(f, uint32_t(h.header_paragraphs) * 16, 0, nullptr)) return e;
  if (uint16_t e = read_to(f, start, bytes)) return e;
  if (uint16_t e = relocate(f, h, start, psp)) return e;  // the PSP is built after: its room is scratch
  Regs& r = out->regs;
  r.ds = r.es = psp;
  r.ss = uint16_t(start + h.ss);
  r.sp = h.sp;
  out->entry = far_ptr(uint16_t(start + h.cs), h.ip);
  return 0;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// ---- Running ----

// What a child changes of its parent's DOS state, given back when it ends.
class ChildScope {
 public:
  // The initialisers and the two loops save the parent's state before anything is changed. The
  // owner is saved apart from the PSP, since function 50h changes only the latter.
  ChildScope(uint16_t psp, bool run_time)
      : parent_(current_psp), owner_(dos_owner()), dta_(dos_dta()), parent_run_time_(run_time_running) {
    for (int n = 0; n < 3; n++) vectors_[n] = get_vector(0x22 + n);
    for (int h = 0; h < kDosHandleCount; h++) open_before_[h] = dos_handle_open(h);
    current_psp = psp;
    dos_set_owner(psp);
    set_dta(far_ptr(psp, kPspTailLength));
    children++;
    run_time_running = run_time;
  }
  ~ChildScope() {
    children--;
    // Only handles that were free at the start are closed, so the parent's open files survive.
    for (int h = kFirstFileHandle; h < kDosHandleCount; h++) {
      if (open_before_[h] || !dos_handle_open(h)) continue;
      Regs r;
      r.ax = 0x3E00;
      r.bx = uint16_t(h);
      call_interrupt(0x21, r);
    }
    // Goes by current_psp, so it must come before the parent's PSP is put back.
    if (!resident) dos_release_owned_by(current_psp);
    for (int n = 0; n < 3; n++) set_vector(0x22 + n, vectors_[n]);
    current_psp = parent_;
    dos_set_owner(owner_);
    set_dta(dta_);
    run_time_running = parent_run_time_;
  }
  ChildScope(const ChildScope&) = delete;
  ChildScope& operator=(const ChildScope&) = delete;
  bool resident = false;

 private:
  static void set_dta(FarPtr p) {
    Regs r;
    r.ax = 0x1A00;
    r.ds = far_seg(p);
    r.dx = far_off(p);
    call_interrupt(0x21, r);
  }
  uint16_t parent_, owner_;
  FarPtr dta_;
  bool parent_run_time_;
  FarPtr vectors_[3];
  bool open_before_[kDosHandleCount];
};

uint16_t run_child(const Loaded& image, uint16_t psp, uint16_t* status) {
  // Stands outside the try block, so the handler can still set resident before the destructor
  // decides about the memory.
  ChildScope scope(psp, false);
  Regs r = image.regs;
  r.ax = r.bx = 0;
  r.cx = 0x00FF;
  r.dx = psp;
  r.si = far_off(image.entry);
  r.di = r.sp;
  r.flags = 0x0202;
  try {
    cpu_run_program(image.entry, r);
    *status = 0;
  } catch (const ProgramEnd& end) {
    *status = end.status;
    scope.resident = (end.status >> 8) == kEndResident;
  }
  return 0;
}

// ---- The DOS functions ----

void fn_terminate_old(Regs&) { terminate(0); }
void fn_terminate(Regs& r) { terminate(r.al()); }

// 31h: stays resident with DX paragraphs of its PSP's block.
void fn_keep(Regs& r) {
  // The first program is no child and its memory is not resized. The block keeps at least 6
  // paragraphs.
  if (children > 0) dos_resize(current_psp, std::max<uint16_t>(r.dx, 6));
  terminate(r.al(), kEndResident);
}

void int27_keep(Regs& r) {
  // Here DX counts bytes, rounded up to paragraphs: 1000 gives 63. The sum is made in 32 bits, as
  // DX = 0xFFFF would wrap in 16.
  if (children > 0) dos_resize(current_psp, uint16_t(std::max<uint32_t>((uint32_t(r.dx) + 15) / 16, 6)));
  terminate(0, kEndResident);
}

void fn_exit_status(Regs& r) {
  r.ax = std::exchange(last_status, 0);
  r.set_carry(false);
}

void fn_set_psp(Regs& r) { current_psp = r.bx; }
void fn_get_psp(Regs& r) { r.bx = current_psp; }

// A fault in machine code whose vector is still the stand-in's: the
// program that was running ends, as the system's own handler ends it.
void on_fault(const char* what, FarPtr where) {
  // Flushed first, so the program's earlier output comes before the message.
  std::fflush(stdout);
  std::fprintf(stderr, "qelrun: %s in machine code at %04X:%04X\n", what, far_seg(where), far_off(where));
  terminate(0xFF);
}

}  // namespace

bool is_dos_image_name(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = upper(path.substr(path.size() - 4));
  return ext == ".COM" || ext == ".EXE";
}

uint16_t exec_dos_image(FarPtr name, FarPtr tail, uint16_t env, FarPtr fcb1, FarPtr fcb2, uint16_t* status) {
  std::string path;
  if (!read_dos_name(far_seg(name), far_off(name), &path)) return kDosPathNotFound;
  ImageFile file;
  Regs r;
  r.ax = 0x3D00;
  r.ds = far_seg(name);
  r.dx = far_off(name);
  // The file is opened before its extension is looked at, so a missing file gives the open call's
  // error and not a bad format.
  if (uint16_t e = dos_call(r)) return e;
  file.handle = r.ax;
  file.open = true;
  if (!is_dos_image_name(path)) return kDosBadFormat;
  uint32_t size = 0;
  if (uint16_t e = seek(file, 0, 2, &size)) return e;

  Block header_room;
  uint16_t error = 0;
  // Interrupt 21h reads into emulated memory only, so the header needs a DOS block first; two
  // paragraphs hold its 26 bytes.
  header_room.seg = dos_allocate(2, &error);
  if (!header_room.seg) return error;
  MzHeader h{};
  if (size >= sizeof h) {
    if (uint16_t e = seek(file, 0, 0, nullptr)) return e;
    if (uint16_t e = read_to(file, header_room.seg, sizeof h)) return e;
    read_block(header_room.seg, 0, &h, sizeof h);
  }
  bool exe = h.signature == 0x5A4D || h.signature == 0x4D5A;  // "MZ", "ZM"
  if (!exe && size > 0x10000 - 0x100 - kComStackBytes) return kDosBadFormat;

  Block environment;
  // Made before the free memory is measured, since the program may take the largest block whole.
  // An env of 0 means the current program's environment.
  if (uint16_t e = make_environment(env ? env : peek16(current_psp, kPspEnvironment), upper(path), &environment)) return e;
  uint16_t need = 0x10 + uint16_t((size + 0x100 + kComStackBytes + 15) / 16);
  // For an .EXE need is replaced here by the figure from the header.
  uint16_t paragraphs = exe ? exe_paragraphs(h, &need) : dos_largest_free();
  Block program;
  if (paragraphs < need || !(program.seg = dos_allocate(paragraphs, &error))) return kDosNotEnoughMemory;
  uint16_t psp = program.seg;
  Loaded image;
  if (uint16_t e = exe ? load_exe(file, h, size, psp, &image) : load_com(file, size, psp, paragraphs, &image)) return e;
  // ChildScope notes which handles are open; closed here, this one counts as free, and a file the
  // child leaves open on it gets closed.
  file.close();  // before the child runs
  build_psp(psp, paragraphs, environment.seg, tail, fcb1, fcb2);
  // The child owns its blocks from now on; its end gives them back.
  for (uint16_t seg : {environment.keep(), program.keep()}) dos_set_block_owner(seg, psp);
  return run_child(image, psp, status);
}

uint16_t exec_in_process(const std::string& dos_path, FarPtr tail, uint16_t env, FarPtr fcb1, FarPtr fcb2,
                         bool run_time, const std::function<uint16_t()>& run, uint16_t* status) {
  Block environment;
  if (uint16_t e = make_environment(env ? env : peek16(current_psp, kPspEnvironment), dos_path, &environment))
    return e;
  Block program;
  uint16_t error = 0;
  if (!(program.seg = dos_allocate(kPspParagraphs, &error))) return kDosNotEnoughMemory;
  uint16_t psp = program.seg;
  build_psp(psp, kPspParagraphs, environment.seg, tail, fcb1, fcb2);
  // From here the blocks are released through their owner, by the end of the ChildScope below, and
  // no longer by the Block destructors.
  for (uint16_t seg : {environment.keep(), program.keep()}) dos_set_block_owner(seg, psp);
  // Built after the PSP and before run, so that the function already sees the child as the current
  // program and terminate can tell whether it is a run time.
  ChildScope scope(psp, run_time);
  try {
    *status = run();
  } catch (const ProgramEnd& end) {  // a terminate call with no run time to end
    *status = end.status;
  }
  return 0;
}

// Neither way of running a child sets last_status; the caller stores it here for function 4Dh,
// which clears it on reading.
void dos_exec_set_status(uint16_t status) { last_status = status; }

uint16_t dos_current_psp() { return current_psp; }

// Resets the state as well as installing the handlers, so it must not be called while a child is
// running.
void dos_exec_init() {
  current_psp = kPspSeg;
  last_status = 0;
  children = 0;
  run_time_running = true;
  set_dos_function(0x00, fn_terminate_old);
  set_dos_function(0x31, fn_keep);
  set_dos_function(0x4C, fn_terminate);
  set_dos_function(0x4D, fn_exit_status);
  set_dos_function(0x50, fn_set_psp);
  set_dos_function(0x51, fn_get_psp);
  set_dos_function(0x62, fn_get_psp);
  set_service(0x20, fn_terminate_old);
  set_service(0x27, int27_keep);
  cpu_fault_handler = on_fault;
}

}  // namespace qel
