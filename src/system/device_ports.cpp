#include "system/device_ports.h"

#include "machine/errors.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "pc/interrupts.h"
#include "pc/printer_ports.h"
#include "pc/serial_ports.h"
#include "system/channels.h"

namespace qel {

namespace {

// What ends a wait for a port: a pending break, or a stop, which ends the run.
bool break_pending() {
  end_run_if_stopped();
  return pending_events & EV_BREAK;
}

uint16_t printer_port(int16_t device) { return uint16_t(kDeviceLpt1 - device); }
uint16_t serial_port(int16_t device) { return uint16_t(kDeviceCom1 - device); }

uint8_t bios(int service, uint8_t function, uint16_t port, uint8_t byte = 0) {
  Regs r;
  r.ax = uint16_t(function << 8 | byte);
  r.dx = port;
  call_interrupt(service, r);
  return r.ah();
}

uint16_t bios_word(int service, uint8_t function, uint16_t port) {
  Regs r;
  r.ax = uint16_t(function << 8);
  r.dx = port;
  call_interrupt(service, r);
  return r.ax;
}

// Polls the status until the printer is not busy; false if a break came first.
bool wait_not_busy(uint16_t port) {
  while (!(bios(0x17, 0x02, port) & kPrinterNotBusy))
    if (break_pending()) return false;
  return true;
}

// One byte to a printer: a time-out means the byte was not taken, and it
// is sent again once the printer is ready.  False if a break ended the wait.
bool print_byte(uint16_t port, uint8_t byte) {
  for (;;) {
    uint8_t status = bios(0x17, 0x00, port, byte);
    if (!(status & kPrinterTimeOut)) return (status & kPrinterNotBusy) || wait_not_busy(port);
    if (!wait_not_busy(port)) return false;
  }
}

}  // namespace

bool is_printer_device(int16_t device) { return device <= kDeviceLpt1 && device >= kDeviceLpt4; }

void write_port_device(int16_t device, const uint8_t* chars, size_t count) {
  for (size_t i = 0; i < count; i++) {
    count_device_columns(chars + i, 1);
    if (is_printer_device(device)) {
      if (!print_byte(printer_port(device), chars[i])) return;  // a break drops the rest
    } else if (bios(0x14, 0x01, serial_port(device), chars[i]) & kSerialTimeOut) {
      raise(kErrCom);
    }
  }
}

int serial_receive(int16_t device) {
  for (;;) {
    if (break_pending()) return -1;
    uint16_t ax = bios_word(0x14, 0x02, serial_port(device));
    if (!(ax >> 8 & kSerialTimeOut)) return ax & 0xFF;
  }
}

// 993: the BIOS's print screen; what it reports is not looked at.
void op_print_screen() {
  Regs r;
  call_interrupt(0x05, r);
}

int read_port_device(int16_t device) {
  if (is_printer_device(device)) return '\n';
  int c = serial_receive(device);
  return c < 0 ? '\n' : c;
}

}  // namespace qel
