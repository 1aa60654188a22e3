#include "pc/dos_devices.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pc/dos_console.h"
#include "pc/dos_files.h"
#include "pc/dos_names.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/printer_ports.h"
#include "pc/serial_ports.h"

namespace qel {

namespace {

struct Named {
  const char* name;
  DosDevice device;
};
constexpr Named kDevices[] = {
    {"CON", DosDevice::kCon},    {"NUL", DosDevice::kNul},    {"CLOCK$", DosDevice::kClock},
    {"PRN", DosDevice::kLpt1},   {"LPT1", DosDevice::kLpt1},  {"LPT2", DosDevice::kLpt2},
    {"LPT3", DosDevice::kLpt3},  {"LPT4", DosDevice::kLpt4},  {"AUX", DosDevice::kCom1},
    {"COM1", DosDevice::kCom1},  {"COM2", DosDevice::kCom2},  {"COM3", DosDevice::kCom3},
    {"COM4", DosDevice::kCom4},
};

std::string console_line;  // what is left of the line last typed at CON

bool is_printer(DosDevice d) { return d >= DosDevice::kLpt1 && d <= DosDevice::kLpt4; }
bool is_serial(DosDevice d) { return d >= DosDevice::kCom1 && d <= DosDevice::kCom4; }

// A line typed at CON as DOS reads one: keys echoed, Backspace takes the
// last character back, Enter ends the line with CR LF.  The key code 0 a
// Ctrl-Break leaves ends the read with what was typed, so that the program
// goes on to the statement where the break is taken.
void console_read_line() {
  constexpr size_t kMaxLine = 127;
  std::string line;
  for (;;) {
    Regs r;
    call_interrupt(0x16, r);  // AH 0: wait for a key
    uint8_t c = r.al();
    if (r.ax == 0) break;
    if (c == '\r') {
      console_write(reinterpret_cast<const uint8_t*>("\r\n"), 2);
      line += "\r\n";
      break;
    }
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        console_write(reinterpret_cast<const uint8_t*>("\b \b"), 3);
      }
    } else if (c != 0 && line.size() < kMaxLine) {
      line += char(c);
      console_write(&c, 1);
    }
  }
  console_line = line;
}

}  // namespace

DosDevice dos_device_named(std::string_view component, std::string* name) {
  if (!component.empty() && component.back() == ':') component.remove_suffix(1);
  std::string norm;
  if (!dos_normalise(component, &norm)) return DosDevice::kNone;
  norm.resize(std::min(norm.size(), norm.find('.')));
  for (const Named& n : kDevices) {
    if (norm != n.name) continue;
    if (name) *name = norm;
    return n.device;
  }
  return DosDevice::kNone;
}

bool is_device_name(std::string_view dos_name) { return dos_device_named(dos_name) != DosDevice::kNone; }

int32_t dos_device_read(DosDevice d, uint16_t seg, uint16_t off, uint16_t count) {
  size_t n = 0;
  if (d == DosDevice::kCon) {
    if (console_line.empty()) console_read_line();
    n = std::min<size_t>(count, console_line.size());
    write_block(seg, off, console_line.data(), n);
    console_line.erase(0, n);
  } else if (d == DosDevice::kClock) {
    uint8_t record[kClockRecordSize];
    read_clock_record(record);
    n = std::min<size_t>(count, kClockRecordSize);
    write_block(seg, off, record, n);
  }
  return int32_t(n);
}

// The printers and serial ports are DOS's devices over the BIOS: what
// they took before the port reported an error.
int32_t dos_device_write(DosDevice d, uint16_t seg, uint16_t off, uint16_t count) {
  std::vector<uint8_t> bytes(count);
  read_block(seg, off, bytes.data(), count);
  if (d == DosDevice::kCon) console_write(bytes.data(), count);
  if (d == DosDevice::kClock && count >= kClockRecordSize) write_clock_record(bytes.data());
  if (is_printer(d)) return int32_t(printer_device_write(uint16_t(int(d) - int(DosDevice::kLpt1)), bytes.data(), count));
  if (is_serial(d)) return int32_t(serial_device_write(uint16_t(int(d) - int(DosDevice::kCom1)), bytes.data(), count));
  return count;
}

void dos_devices_init() { console_line.clear(); }

}  // namespace qel
