#include "screen/screen_mode.h"

#include "machine/errors.h"
#include "machine/far_memory.h"
#include "machine/machine.h"
#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/ports.h"
#include "screen/drivers.h"
#include "screen/fonts.h"
#include "screen/mouse.h"

namespace qel {

namespace {


void bios_set_mode(uint8_t m) {
  Regs r;
  r.ax = m;
  call_interrupt(0x10, r);
}

uint8_t bios_mode() { return peek8(kBiosDataSeg, kBdaVideoMode) & 0x7F; }

const DriverOps& driver_for(uint8_t m) {
  if (m <= 3 || (m >= 8 && m <= 0x0C)) return kTextDriver;
  switch (m) {
    case 4: case 5: return kCga4Driver;
    case 6: return kCga2Driver;
    case 7: return screen.adapter == kAdapterEgaVga ? kTextDriver : kHerculesDriver;
    case 0x0F: case 0x11: return kCga2LinearDriver;
    case 0x13: return kVga256Driver;
    case kModeHerculesGraphics: return kHerculesDriver;
    default: return kPlanarDriver;
  }
}

void install(uint8_t m) {
  release_save_slot();
  screen.mode = m;
  screen.driver = driver_for(m);
  screen.driver.InitMode();
}

// Whether the controller at this index port keeps what is written into
// the cursor-low register.
bool crtc_answers(uint16_t port) {
  port_out(port, 0x0E);
  uint8_t old = port_in(uint16_t(port + 1));
  port_out(uint16_t(port + 1), 0x1F);
  // The card answers at once; a real one needed a few bus cycles here.
  uint8_t back = port_in(uint16_t(port + 1));
  port_out(uint16_t(port + 1), old);
  return back == 0x1F;
}

void set_adapter(uint8_t adapter, uint16_t segment) {
  screen.adapter = adapter;
  screen.textSegment = screen.monitorSegment = segment;
}

}  // namespace

void DetectAdapter() {
  Regs r;
  r.ax = 0x1200;
  r.bx = 0x0010;
  call_interrupt(0x10, r);
  if (r.bl() != 0x10) {
    int s = (r.cx & 0xFF) >> 1;
    if (s > 3) s -= 3;
    set_adapter(s == 0 ? kAdapterCga : kAdapterEgaVga, s >= 2 ? kMonoTextSeg : kColorTextSeg);
    return;
  }
  if (crtc_answers(0x3D4)) {
    set_adapter(kAdapterCga, kColorTextSeg);
    return;
  }
  if (!crtc_answers(0x3B4)) return;
  uint8_t first = port_in(0x3BA) & 0x80;
  for (int i = 0; i < 65536; i++) {
    if ((port_in(0x3BA) & 0x80) != first) {
      set_adapter(kAdapterHercules, kMonoTextSeg);
      return;
    }
  }
  set_adapter(kAdapterMda, kMonoTextSeg);
}

void CollectFonts() {
  bool mono = screen.textSegment == kMonoTextSeg;
  if (screen.adapter == kAdapterEgaVga) {
    for (int i = 0; i < 2; i++) {
      uint8_t m = i == 0 ? (mono ? 0x11 : 0x12) : (mono ? 0x0F : 0x10);
      bios_set_mode(uint8_t(m | 0x80));  // (the mode only shows its font: its memory is left alone)
      if (peek8(kBiosDataSeg, kBdaVideoMode) == m) screen.fontTable[i == 0 ? 2 : 1] = get_vector(0x43);
    }
  }
  bios_set_mode(mono ? 7 : 3);
  uint16_t block = far_alloc(2048);
  if (!block) exit_runtime(255);
  uint8_t glyphs[1024];
  read_block(kBiosSeg, kRomFont8x8Offset, glyphs, 1024);
  write_block(block, 0, glyphs, 1024);
  FarPtr high = get_vector(0x1F);
  read_block(far_seg(high), far_off(high), glyphs, 1024);
  write_block(block, 1024, glyphs, 1024);
  screen.fontTable[0] = far_ptr(block, 0);
  screen.mode = mono ? 7 : 3;
  screen.driver = kTextDriver;
  screen.driver.InitMode();
  SelectFont();
}

void screen_start_up() {
  screen = ScreenState{};
  mouse_state = MouseState{};
  pointerShown = false;
  screen.driver = kTextDriver;
  DetectAdapter();
  CollectFonts();
}

void SetMode(int m) {
  uint8_t request = uint8_t(m);
  if (screen.adapter == kAdapterHercules) {
    install((request & 0x7F) == 0x7F ? kModeHerculesGraphics : 7);
    return;
  }
  uint8_t b = request & 0x7F;
  uint8_t to_bios = screen.adapter == kAdapterCga ? b : request;
  if (b == 3 && screen.monitorSegment == kMonoTextSeg) {
    b = 7;
    to_bios = uint8_t((to_bios & 0x80) | 7);
  }
  bios_set_mode(to_bios);
  uint8_t now = bios_mode();
  if (now != b) {
    if (now > 7) raise(kErrScreen);
    return;  // refused: the old mode and driver stay
  }
  install(b);
}

void op_SetScreenMode() { SetMode(pop_int()); }

// Asks the BIOS which mode is set (a program may have set one itself) and
// measures it again, keeping the driver.
void op_GetScreenMode() {
  if (screen.adapter == kAdapterMda) return push_int(0);
  if (screen.adapter == kAdapterHercules) return push_int(screen.mode);
  Regs r;
  r.ax = 0x0F00;
  call_interrupt(0x10, r);
  screen.mode = r.al() & 0x7F;
  push_int(screen.mode);
  // The text set-up for text modes, else the set-up of the mode's driver
  // family.  The mode number decides: the BIOS page length of the CGA
  // modes and of mode 0Dh is as short as a text page's.
  if (screen.mode <= 3 || screen.mode == 7) kTextDriver.InitMode();
  else driver_for(screen.mode).InitMode();
}

void op_GetAdapter() { push_int(screen.adapter); }
void op_GetColorCount() { push_int(screen.colorCount); }
void op_GetTextSegment() { push_int(screen.textSegment); }

}  // namespace qel
