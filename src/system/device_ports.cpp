#include "system/device_ports.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/errors.h"
#include "pc/dos_devices.h"
#include "system/channels.h"

namespace qel {

namespace {

// Index 0-3 the printers, 4-7 the serial ports.
std::FILE* files[8];

int port_index(int16_t device) {
  return device >= kDeviceLpt4 ? kDeviceLpt1 - device : 4 + (kDeviceCom1 - device);
}
bool is_printer(int16_t device) { return device <= kDeviceLpt1 && device >= kDeviceLpt4; }

std::FILE* port_file(int i) {
  if (!files[i]) {
    std::string setting = (i < 4 ? "QEL_LPT" : "QEL_COM") + std::to_string(i % 4 + 1);
    const char* path = std::getenv(setting.c_str());
    if (path && *path) files[i] = std::fopen(path, "ab");
  }
  return files[i];
}

// The one place a port's bytes go, for the channels and for DOS handles on
// PRN, LPTn, AUX and COMn alike.
bool port_write(int i, const uint8_t* chars, size_t count) {
  std::FILE* f = port_file(i);
  return f && std::fwrite(chars, 1, count, f) == count;
}

bool dos_port_write(bool serial, int port, const uint8_t* chars, size_t count) {
  return port_write((serial ? 4 : 0) + port, chars, count);
}

}  // namespace

void write_port_device(int16_t device, const uint8_t* chars, size_t count) {
  count_device_columns(chars, count);
  if (!port_write(port_index(device), chars, count)) raise(is_printer(device) ? kErrLpt : kErrCom);
}

int read_port_device(int16_t device) {
  if (is_printer(device)) return '\n';
  raise(kErrCom);
}

void port_devices_init() { set_dos_port_writer(dos_port_write); }

void close_port_devices() {
  for (auto& f : files) {
    if (f) std::fclose(f);
    f = nullptr;
  }
}

}  // namespace qel
