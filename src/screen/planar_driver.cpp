// The EGA/VGA 16-colour planar driver: four bit planes at A000h, byte
// y * bytesPerRow + x / 8, bit 7 - (x mod 8).  Every pixel goes through
// the graphics controller: write mode 2 puts the colour into the planes
// where the bit mask lets it, and the function select applies writeMode.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "machine/far_memory.h"
#include "pc/interrupts.h"
#include "pc/ports.h"
#include "pc/video_card.h"
#include "screen/bit_images.h"
#include "screen/drivers.h"
#include "screen/line_drawing.h"
#include "screen/save_area.h"

namespace qel {

namespace {

void gc(uint8_t index, uint8_t value) {
  port_out(0x3CE, index);
  port_out(0x3CF, value);
}
void map_mask(uint8_t planes) {
  port_out(0x3C4, kSeqMapMask);
  port_out(0x3C5, planes);
}

uint16_t offset_of(int x, int y) { return uint16_t(y * screen.bytesPerRow + (x >> 3)); }

// One byte of pixels: the colour where `mask` is set (write mode 2).
void put_masked(uint16_t off, uint8_t color, uint8_t mask) {
  if (!mask) return;
  gc_set(kGcBitMask, mask);
  gc_read(off);  // the latches keep the pixels outside the mask
  gc_write(off, color);
}

// Pattern bits 1 in the foreground colour, 0 in the background colour.
void put_pattern(uint16_t off, uint8_t pattern, uint8_t mask) {
  put_masked(off, screen.foreground(), uint8_t(mask & pattern));
  put_masked(off, screen.background(), uint8_t(mask & ~pattern));
}

void begin_draw() {
  static const uint8_t kFunction[5] = {0x00, 0x00, 0x10, 0x18, 0x08};  // replace, OR, XOR, AND
  gc(kGcRotate, kFunction[screen.writeMode <= 4 ? screen.writeMode : 1]);
  gc(kGcMode, 0x02);
  map_mask(0x0F);
}

void end_draw() {
  gc(kGcMode, 0x00);
  gc(kGcRotate, 0x00);
  gc(kGcBitMask, 0xFF);
}

void put_pixel(int x, int y) { put_masked(offset_of(x, y), screen.foreground(), uint8_t(0x80 >> (x & 7))); }

int get_pixel(int x, int y) {
  uint16_t off = offset_of(x, y);
  int color = 0;
  for (int p = 0; p < 4; p++) {
    gc_set(kGcReadMap, uint8_t(p));
    color |= (gc_read(off) >> (7 - (x & 7)) & 1) << p;
  }
  gc(kGcReadMap, 0);
  return color;
}

// Lines gather the pixels of a byte and write them through the bit mask.
struct PlanarLayout {
  static constexpr int kBits = 1;
  uint16_t row(int y) const { return uint16_t(y * screen.bytesPerRow); }
  void write(uint16_t off, uint8_t fg, uint8_t bg) const {
    put_masked(off, screen.foreground(), fg);
    put_masked(off, screen.background(), bg);
  }
};

void draw_line(int x1, int y1, int x2, int y2) {
  PlanarLayout layout;
  ByteSink<PlanarLayout> sink{layout};
  draw_clipped_line(x1, y1, x2, y2, sink);
}

// Byte i of kBitBytes[b] is bit 7 - i of b: one plane's bits of 8 pixels
// spread to their pixels.
constexpr std::array<uint64_t, 256> kBitBytes = [] {
  std::array<uint64_t, 256> t{};
  for (int b = 0; b < 256; b++)
    for (int i = 0; i < 8; i++) t[size_t(b)] |= uint64_t(b >> (7 - i) & 1) << (8 * i);
  return t;
}();

// Each byte of the row is read once per plane.
void get_pixel_row(int x1, int x2, int y, uint8_t* colors) {
  uint16_t row = uint16_t(y * screen.bytesPerRow);
  for (int b = x1 >> 3; b <= x2 >> 3; b++) {
    uint64_t eight = 0;
    for (int p = 0; p < 4; p++) {
      gc_set(kGcReadMap, uint8_t(p));
      eight |= kBitBytes[gc_read(uint16_t(row + b))] << p;
    }
    uint8_t c[8];
    std::memcpy(c, &eight, 8);  // pixel i in byte i (little-endian)
    int from = std::max(x1, b * 8), to = std::min(x2, b * 8 + 7);
    std::memcpy(colors + (from - x1), c + (from - b * 8), size_t(to - from + 1));
  }
  gc(kGcReadMap, 0);
}

void draw_span(int x1, int x2, int y, uint8_t pattern) {
  if (x1 > x2) std::swap(x1, x2);
  uint16_t row = uint16_t(y * screen.bytesPerRow);
  for (int b = x1 >> 3; b <= x2 >> 3; b++) {
    uint8_t mask = 0xFF;
    if (b == x1 >> 3) mask &= uint8_t(0xFF >> (x1 & 7));
    if (b == x2 >> 3) mask &= uint8_t(0xFF << (7 - (x2 & 7)));
    put_pattern(uint16_t(row + b), pattern, mask);
  }
}

uint16_t glyph_offset;
int glyph_shift;
void glyph_address(int x, int y) {
  glyph_offset = offset_of(x, y);
  glyph_shift = x & 7;
}

// A glyph row that does not start on a byte boundary is shifted into two
// adjacent bytes.
void draw_glyphs(const GlyphRun& run) {
  int s = glyph_shift;
  for (int r = 0; r < run.rowCount; r++) {
    uint16_t off = uint16_t(glyph_offset + r * screen.bytesPerRow);
    for (int i = 0; i < run.count; i++, off++) {
      uint8_t bits = run.rows[r * run.count + i], mask = run.masks[i];
      put_pattern(off, uint8_t(bits >> s), uint8_t(mask >> s));
      if (s) put_pattern(uint16_t(off + 1), uint8_t(bits << (8 - s)), uint8_t(mask << (8 - s)));
    }
  }
}

// Copies the pixels of byte `from` to byte `to` where `mask` is set.  A
// whole byte moves through the latches in write mode 1; a part of one
// moves plane by plane under the bit mask.
void copy_byte(uint16_t from, uint16_t to, uint8_t mask) {
  if (mask == 0xFF) {
    gc(kGcMode, 0x01);
    gc_read(from);
    gc_write(to, 0);
    return;
  }
  gc(kGcMode, 0x00);
  gc(kGcBitMask, mask);
  for (int p = 0; p < 4; p++) {
    gc(kGcReadMap, uint8_t(p));
    uint8_t v = gc_read(from);
    map_mask(uint8_t(1 << p));
    gc_read(to);
    gc_write(to, v);
  }
  gc(kGcReadMap, 0);
  gc(kGcBitMask, 0xFF);
  map_mask(0x0F);
}

struct Columns {
  int first, last;
  uint8_t first_mask, last_mask;
  uint8_t mask(int b) const { return b == first && b == last ? uint8_t(first_mask & last_mask) : b == first ? first_mask : b == last ? last_mask : 0xFF; }
};
Columns columns(int x1, int x2) { return {x1 >> 3, x2 >> 3, uint8_t(0xFF >> (x1 & 7)), uint8_t(0xFF << (7 - (x2 & 7)))}; }

void scroll_up(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  int step = screen.fontHeight;
  Columns c = columns(x, x + w - 1);
  gc(kGcRotate, 0);
  gc(kGcEnableSetReset, 0);
  map_mask(0x0F);
  for (int row = y; row + step < y + h; row++)
    for (int b = c.first; b <= c.last; b++)
      copy_byte(uint16_t((row + step) * screen.bytesPerRow + b), uint16_t(row * screen.bytesPerRow + b), c.mask(b));
  gc(kGcMode, 0x02);
  for (int row = std::max(y, y + h - step); row < y + h; row++)
    for (int b = c.first; b <= c.last; b++) put_masked(uint16_t(row * screen.bytesPerRow + b), screen.background(), c.mask(b));
  end_draw();
}

// The copy goes to video memory after the visible page when it fits below
// FE00h (all four planes at once through the latches), else, a plane at a
// time, where the save area finds room.
void save_under(int x1, int y1, int x2, int y2) {
  release_save_slot();
  if (!grow_save_rect(x1, y1, x2, y2)) return;
  Columns c = columns(save_slot.x1, save_slot.x2);
  int width = c.last - c.first + 1, rows = save_slot.y2 - save_slot.y1 + 1;
  uint32_t visible = uint32_t(screen.bytesPerRow) * screen.screenHeight, size = uint32_t(width) * rows;
  gc(kGcRotate, 0);
  gc(kGcBitMask, 0xFF);
  map_mask(0x0F);
  if (visible + size <= 0xFE00) {
    gc(kGcMode, 0x01);
    for (int r = 0; r < rows; r++)
      for (int b = 0; b < width; b++) {
        gc_read(uint16_t((save_slot.y1 + r) * screen.bytesPerRow + c.first + b));
        gc_write(uint16_t(visible + r * width + b), 0);
      }
    save_slot.store = SaveStore::VideoMemory;
    save_slot.offset = uint16_t(visible);
  } else if (save_area_open(4, size)) {
    std::vector<uint8_t> row(static_cast<size_t>(width));
    bool saved = true;
    for (int p = 0; p < 4 && saved; p++) {
      gc(kGcReadMap, uint8_t(p));
      for (int r = 0; r < rows && saved; r++) {
        for (int b = 0; b < width; b++) row[size_t(b)] = gc_read(uint16_t((save_slot.y1 + r) * screen.bytesPerRow + c.first + b));
        saved = save_area_put(p, uint32_t(r * width), row.data(), row.size());
      }
    }
    gc(kGcReadMap, 0);
    if (!saved) release_save_slot();
  }
  end_draw();
}

void restore_under() {
  if (save_slot.store == SaveStore::None) return;
  Columns c = columns(save_slot.x1, save_slot.x2);
  int width = c.last - c.first + 1, rows = save_slot.y2 - save_slot.y1 + 1;
  gc(kGcRotate, 0);
  gc(kGcEnableSetReset, 0);
  gc(kGcBitMask, 0xFF);
  if (save_slot.store == SaveStore::VideoMemory) {
    gc(kGcMode, 0x01);
    map_mask(0x0F);
    for (int r = 0; r < rows; r++)
      for (int b = 0; b < width; b++) {
        gc_read(uint16_t(save_slot.offset + r * width + b));
        gc_write(uint16_t((save_slot.y1 + r) * screen.bytesPerRow + c.first + b), 0);
      }
  } else {
    gc(kGcMode, 0x00);
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int p = 0; p < 4; p++) {
      map_mask(uint8_t(1 << p));
      for (int r = 0; r < rows && save_area_get(p, uint32_t(r * width), row.data(), row.size()); r++)
        for (int b = 0; b < width; b++) gc_write(uint16_t((save_slot.y1 + r) * screen.bytesPerRow + c.first + b), row[size_t(b)]);
    }
    map_mask(0x0F);
  }
  end_draw();
  release_save_slot();
}

// Bit images go plane by plane: the read map select for taking them, the
// map mask, the bit mask and the function select for drawing them.
uint8_t image_read(int plane, int y, int byte) {
  gc(kGcReadMap, uint8_t(plane));
  return gc_read(uint16_t(y * screen.bytesPerRow + byte));
}
void image_write(int plane, int y, int byte, uint8_t data, uint8_t mask, int) {
  uint16_t off = uint16_t(y * screen.bytesPerRow + byte);
  map_mask(uint8_t(1 << plane));
  gc(kGcBitMask, mask);
  gc_read(off);
  gc_write(off, data);
}
BitRowAccess image_access() { return {1, screen.planes, image_read, image_write}; }

void get_image(int x1, int y1, int x2, int y2, FarPtr target) {
  gc(kGcMode, 0x00);
  get_bit_image(image_access(), x1, y1, x2, y2, target);
  gc(kGcReadMap, 0);
}

void put_image(FarPtr image, uint16_t length, int x, int y, int combination) {
  static const uint8_t kFunction[4] = {0x00, 0x10, 0x18, 0x08};  // replace, OR, XOR, AND
  gc(kGcMode, 0x00);
  gc(kGcEnableSetReset, 0);
  gc(kGcRotate, kFunction[combination & 3]);
  put_bit_image(image_access(), image, length, x, y, combination);
  end_draw();
  map_mask(0x0F);
}

uint32_t image_size(int x1, int y1, int x2, int y2) { return bit_image_size(image_access(), x1, y1, x2, y2); }

void set_palette_register(int index, uint8_t value) {
  Regs r;
  r.ax = 0x1000;
  r.bx = uint16_t(value << 8 | index);
  call_interrupt(0x10, r);
}

// Planar modes and mode 13h share the measuring.
void planar_init() {
  static const uint8_t kDefaultPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                              0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  Regs r;
  r.ax = 0x1200;
  r.bx = 0x0010;
  call_interrupt(0x10, r);
  bool mono = r.bh() != 0;
  screen.colorCount = mono ? 2 : r.bl() == 0 ? 4 : 16;
  screen.planes = mono ? 1 : r.bl() == 0 ? 2 : 4;
  for (int i = 0; i < screen.colorCount; i++) set_palette_register(i, kDefaultPalette[i]);
  int height = (peek8(0x40, 0x84) + 1) * peek8(0x40, 0x85);
  screen.screenHeight = uint16_t(height == 348 ? 350 : height);
  screen.bytesPerRow = peek16(0x40, 0x4A);
  if (screen.mode == 0x13) {
    screen.bytesPerRow = 320;
    screen.colorCount = 256;
  }
  screen.videoSegment = 0xA000;
  screen.textMode = 0;
  finish_mode_setup(true);
}

}  // namespace

const DriverOps kPlanarDriver = {
    .InitMode = planar_init,
    .PutPixel = put_pixel,
    .GetPixel = get_pixel,
    .DrawLine = draw_line,
    .DrawSpan = draw_span,
    .DrawGlyphs = draw_glyphs,
    .ScrollUp = scroll_up,
    .GlyphAddress = glyph_address,
    .PutImage = put_image,
    .GetImage = get_image,
    .ImageSize = image_size,
    .SaveUnder = save_under,
    .RestoreUnder = restore_under,
    .BeginDraw = begin_draw,
    .EndDraw = end_draw,
    .GetPixelRow = get_pixel_row,
};

void planar_set_up() { planar_init(); }

}  // namespace qel
