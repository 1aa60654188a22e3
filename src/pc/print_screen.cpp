// Interrupt 05h: the text page on the screen to printer 0, row by row.
#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/printer_ports.h"
#include "pc/video_card.h"

namespace qel {

namespace {

// Sends one byte as a program would, through the vector of 17h.
bool print_byte(uint8_t byte) { return printer_device_write(0, &byte, 1) == 1; }

void int05(Regs&) {
  const ScanFormat& format = video_card().format;
  if (format.kind != ScanKind::Text) {
    poke8(kPrintScreenStatusSeg, 0, 0);
    return;
  }
  poke8(kPrintScreenStatusSeg, 0, 1);
  uint16_t columns = peek16(kBiosDataSeg, kBdaColumns);
  int rows = peek8(kBiosDataSeg, kBdaRowsMinus1) + 1;
  uint16_t start = peek16(kBiosDataSeg, kBdaPageStart);
  bool ok = true;
  for (int row = 0; row < rows && ok; row++) {
    for (uint16_t col = 0; col < columns && ok; col++)
      ok = print_byte(peek8(format.segment, uint16_t(start + 2 * (row * columns + col))));
    ok = ok && print_byte('\r') && print_byte('\n');
  }
  poke8(kPrintScreenStatusSeg, 0, ok ? 0 : 0xFF);
}

}  // namespace

void print_screen_init() {
  poke8(kPrintScreenStatusSeg, 0, 0);
  set_service(0x05, int05);
}

}  // namespace qel
