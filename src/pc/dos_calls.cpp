/*
 * Wraps DOS functions as plain C++ calls. Each one fills a fresh register set, with the function
 * number in AH, and a shared helper raises the interrupt and turns carry and AX into an error
 * code. Results are then read from the registers the service left.
 */
#include "pc/dos_calls.h"

#include "pc/interrupts.h"

namespace qel::doscall {

namespace {

constexpr uint16_t kInvalidFunction = 1;

// Raises interrupt 21h; the error code, 0 when carry is clear.
uint16_t call(Regs& r) {
  // Carry starts clear, so a service that leaves the flags alone counts as success.
  r.flags = 0;
  call_interrupt(0x21, r);
  // Carry set with AX 0 would read as success, so it is reported as error 1.
  return r.carry() ? (r.ax ? r.ax : kInvalidFunction) : 0;
}

Regs with_name(uint16_t ax, FarPtr name) {
  Regs r;
  r.ax = ax;
  r.ds = far_seg(name);
  r.dx = far_off(name);
  return r;
}

uint16_t call_for_handle(Regs r, uint16_t* handle) {
  uint16_t err = call(r);
  // On failure *handle keeps its old value, since AX then holds the error code.
  if (!err) *handle = r.ax;
  return err;
}

// Unlike a handle, *done is written even on failure, as 0.
uint16_t transfer(uint16_t ax, uint16_t handle, FarPtr buffer, uint16_t n, uint16_t* done) {
  Regs r = with_name(ax, buffer);
  r.bx = handle;
  r.cx = n;
  uint16_t err = call(r);
  *done = err ? 0 : r.ax;
  return err;
}

}  // namespace

uint16_t create(FarPtr name, uint16_t* handle) { return call_for_handle(with_name(0x3C00, name), handle); }

uint16_t create_unique(FarPtr directory, uint16_t* handle) {
  return call_for_handle(with_name(0x5A00, directory), handle);
}

uint16_t open(FarPtr name, uint8_t access, uint16_t* handle) {
  return call_for_handle(with_name(uint16_t(0x3D00 | access), name), handle);
}

uint16_t close(uint16_t handle) {
  Regs r;
  r.ax = 0x3E00;
  r.bx = handle;
  return call(r);
}

uint16_t read(uint16_t handle, FarPtr to, uint16_t n, uint16_t* done) { return transfer(0x3F00, handle, to, n, done); }

uint16_t write(uint16_t handle, FarPtr from, uint16_t n, uint16_t* done) {
  return transfer(0x4000, handle, from, n, done);
}

uint16_t seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position) {
  Regs r;
  r.ax = uint16_t(0x4200 | origin);
  r.bx = handle;
  // The signed offset is split over CX:DX: -2 gives CX FFFFh and DX FFFEh.
  r.cx = uint16_t(uint32_t(offset) >> 16);
  r.dx = uint16_t(offset);
  uint16_t err = call(r);
  if (!err && position) *position = uint32_t(r.dx) << 16 | r.ax;
  return err;
}

uint16_t remove(FarPtr name) {
  Regs r = with_name(0x4100, name);
  return call(r);
}

uint16_t find_first(FarPtr pattern, uint16_t attributes) {
  Regs r = with_name(0x4E00, pattern);
  r.cx = attributes;
  return call(r);
}

uint16_t find_next() {
  Regs r;
  r.ax = 0x4F00;
  return call(r);
}

FarPtr vector(uint8_t n) {
  Regs r;
  r.ax = uint16_t(0x3500 | n);
  call(r);
  return far_ptr(r.es, r.bx);
}

FarPtr dta() {
  Regs r;
  r.ax = 0x2F00;
  call(r);
  return far_ptr(r.es, r.bx);
}

void set_dta(FarPtr dta) {
  Regs r = with_name(0x1A00, dta);
  call(r);
}

uint8_t current_drive() {
  Regs r;
  r.ax = 0x1900;
  call(r);
  return r.al();
}

uint16_t current_directory(uint8_t drive, FarPtr to) {
  Regs r;
  r.ax = 0x4700;
  // DL 0 means the current drive; the buffer goes in DS:SI, so with_name does not fit.
  r.dx = drive;
  r.ds = far_seg(to);
  r.si = far_off(to);
  return call(r);
}

}  // namespace qel::doscall
