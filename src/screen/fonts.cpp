#include "screen/fonts.h"

#include "machine/far_memory.h"
#include "machine/machine.h"
#include "pc/dos_calls.h"
#include "screen/screen_state.h"
#include "values/file_names.h"

namespace qel {

void SelectFont() {
  if (screen.userFontHeight && screen.userFont) {
    screen.fontPointer = screen.userFont;
    screen.fontHeight = screen.userFontHeight;
    return;
  }
  int want = 0;  // 0: 8 x 8, 1: 8 x 14, 2: 8 x 16
  if (screen.adapter == kAdapterEgaVga) {
    int h = screen.requestedFontHeight;
    if (h >= 1 && h <= 8) want = 0;
    else if (h >= 9 && h <= 14) want = 1;
    else want = screen.screenHeight < 350 ? 0 : screen.screenHeight < 480 ? 1 : 2;
  }
  while (want > 0 && !screen.fontTable[want]) want--;
  static const uint16_t kHeights[3] = {8, 14, 16};
  screen.fontPointer = screen.fontTable[want];
  screen.fontHeight = kHeights[want];
}

void op_SetTextStyle() { screen.textStyle = uint16_t(pop_int()); }

namespace {
void free_loaded_font() {
  if (screen.userFontBlock) far_release(screen.userFontBlock);
  screen.userFontBlock = 0;
}
}  // namespace

void set_user_font(FarPtr font) {
  free_loaded_font();
  screen.userFont = font;
  SelectFont();
}

void op_UnloadFont() {
  free_loaded_font();
  screen.userFont = 0;
  screen.userFontHeight = 0;
  SelectFont();
}

}  // namespace qel

namespace qel {

namespace {
constexpr uint32_t kMaxFontBytes = 32 * 256;

// Reads up to kMaxFontBytes of the file straight into the block; the count
// read, 0 if the file cannot be opened.
uint32_t read_font_file(FarPtr name, uint16_t block) {
  uint16_t handle;
  if (doscall::open(name, 0, &handle)) return 0;
  uint32_t total = 0;
  uint16_t done = 0;
  while (total < kMaxFontBytes &&
         !doscall::read(handle, far_ptr(block, uint16_t(total)), uint16_t(kMaxFontBytes - total), &done) && done)
    total += done;
  doscall::close(handle);
  return total;
}
}  // namespace

// A user font file holds 256 glyphs of h rows, h from its size in whole
// 256-byte blocks (at most 32).  A file that cannot be read, or memory that
// cannot be had, leaves the built-in fonts in use.
void op_LoadFont() {
  FarPtr name = dos_name_arg(pop_far());  // found on the program's drives
  op_UnloadFont();
  uint16_t block = far_alloc(kMaxFontBytes);
  if (!block) return;
  uint16_t height = uint16_t(read_font_file(name, block) / 256);
  if (height == 0) {
    far_release(block);
    return;
  }
  if (uint16_t shrunk = far_resize(block, uint32_t(height) * 256)) block = shrunk;
  screen.userFontBlock = block;
  screen.userFont = far_ptr(block, 0);
  screen.userFontHeight = height;
  SelectFont();
}

}  // namespace qel
