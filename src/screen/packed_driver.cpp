// The drivers of packed-pixel memory: Hercules (1 bit a pixel, four
// interleaved banks at B000h), CGA 4-colour (2 bits, two banks at B800h),
// CGA 2-colour (1 bit, two banks at B800h) and the EGA/VGA 2-colour modes
// 0Fh and 11h (1 bit, rows one after another at A000h, through the card).
#include <algorithm>
#include <vector>

#include "machine/far_memory.h"
#include "pc/bios_data.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "screen/bit_images.h"
#include "screen/cursor.h"
#include "screen/drivers.h"
#include "screen/line_drawing.h"
#include "screen/save_area.h"

namespace qel {

namespace {

struct Layout {
  uint16_t segment;
  int bits;                 // per pixel: 1 or 2
  uint16_t (*row)(int y);   // offset of pixel row y
};

uint16_t hercules_row(int y) { return uint16_t((y & 3) * 0x2000 + (y >> 2) * 90); }
uint16_t cga_row(int y) { return uint16_t((y & 1) * 0x2000 + (y >> 1) * 80); }
uint16_t linear_row(int y) { return uint16_t(y * 80); }

Layout layout{0xB800, 1, cga_row};

// The byte of pixels all in colour c.
uint8_t fill(uint8_t c) { return layout.bits == 1 ? (c & 1 ? 0xFF : 0x00) : uint8_t((c & 3) * 0x55); }

// 8 one-bit pixel flags widened to the layout's bits a pixel, leftmost first.
uint16_t widen(uint8_t flags) {
  if (layout.bits == 1) return flags;
  uint16_t w = 0;
  for (int i = 0; i < 8; i++)
    if (flags >> i & 1) w |= uint16_t(3 << (2 * i));
  return w;
}

void write_bits(uint16_t off, uint8_t data, uint8_t mask) {
  if (!mask) return;
  uint8_t old = peek8(layout.segment, off);
  poke8(layout.segment, off, combine_packed(old, data, mask));
}

// Writes 8 pixels from pixel x of row y: flags 1 in the foreground colour,
// 0 in the background colour, only where `mask` is set.
void put8(int x, int y, uint8_t flags, uint8_t mask) {
  if (x < 0) {  // a clipped cell reaching past the left edge: only its visible part
    flags = uint8_t(flags << -x), mask = uint8_t(mask << -x), x = 0;
  }
  int width = 8 * layout.bits;
  uint32_t pos = uint32_t(x) * layout.bits;
  int shift = int(pos & 7);
  uint32_t f = uint32_t(widen(flags)) << (32 - width) >> shift;
  uint32_t m = uint32_t(widen(mask)) << (32 - width) >> shift;
  uint16_t off = uint16_t(layout.row(y) + (pos >> 3));
  uint8_t fg = fill(screen.foreground()), bg = fill(screen.background());
  for (int i = 0; i < 3 && (m << (8 * i)); i++) {
    uint8_t fb = uint8_t(f >> (24 - 8 * i)), mb = uint8_t(m >> (24 - 8 * i));
    write_bits(uint16_t(off + i), uint8_t((fb & fg) | (~fb & bg)), mb);
  }
}

void put_pixel(int x, int y) {
  uint32_t pos = uint32_t(x) * layout.bits;
  int shift = 8 - layout.bits - int(pos & 7);
  write_bits(uint16_t(layout.row(y) + (pos >> 3)), fill(screen.foreground()),
             uint8_t(((1 << layout.bits) - 1) << shift));
}

int get_pixel(int x, int y) {
  uint32_t pos = uint32_t(x) * layout.bits;
  int shift = 8 - layout.bits - int(pos & 7);
  return peek8(layout.segment, uint16_t(layout.row(y) + (pos >> 3))) >> shift & ((1 << layout.bits) - 1);
}

void get_pixel_row(int x1, int x2, int y, uint8_t* colors) {
  for (int x = x1; x <= x2; x++) colors[x - x1] = uint8_t(get_pixel(x, y));
}

// Modes 0Fh and 11h address rows linearly (the other operations use the
// row function, which InitMode made linear too).
void put_pixel_linear(int x, int y) {
  write_bits(uint16_t(y * 80 + (x >> 3)), fill(screen.foreground()), uint8_t(0x80 >> (x & 7)));
}
int get_pixel_linear(int x, int y) { return peek8(layout.segment, uint16_t(y * 80 + (x >> 3))) >> (7 - (x & 7)) & 1; }
void get_pixel_row_linear(int x1, int x2, int y, uint8_t* colors) {
  for (int x = x1; x <= x2; x++) colors[x - x1] = uint8_t(get_pixel_linear(x, y));
}

// Lines gather the pixels of a byte and combine them with it in one write.
template <int Bits>
struct PackedLayout {
  static constexpr int kBits = Bits;
  uint16_t row(int y) const { return layout.row(y); }
  void write(uint16_t off, uint8_t fg, uint8_t bg) const {
    uint8_t old = peek8(layout.segment, off);
    uint8_t v = combine_packed(old, fill(screen.foreground()), fg);
    poke8(layout.segment, off, combine_packed(v, fill(screen.background()), bg));
  }
};

template <int Bits>
void draw_line_bits(int x1, int y1, int x2, int y2) {
  PackedLayout<Bits> out;
  ByteSink<PackedLayout<Bits>> sink{out};
  draw_clipped_line(x1, y1, x2, y2, sink);
}
void draw_line(int x1, int y1, int x2, int y2) {
  if (layout.bits == 1) draw_line_bits<1>(x1, y1, x2, y2);
  else draw_line_bits<2>(x1, y1, x2, y2);
}

void draw_span(int x1, int x2, int y, uint8_t pattern) {
  if (x1 > x2) std::swap(x1, x2);
  // Whole 8-pixel groups aligned to the pattern, masked at both ends.
  for (int x = x1 & ~7; x <= x2; x += 8) {
    uint8_t mask = 0xFF;
    if (x < x1) mask &= uint8_t(0xFF >> (x1 - x));
    if (x + 7 > x2) mask &= uint8_t(0xFF << (x + 7 - x2));
    put8(x, y, pattern, mask);
  }
}

int glyph_x, glyph_y;
void glyph_address(int x, int y) { glyph_x = x, glyph_y = y; }

void draw_glyphs(const GlyphRun& run) {
  for (int r = 0; r < run.rowCount; r++)
    for (int i = 0; i < run.count; i++)
      put8(glyph_x + 8 * i, glyph_y + r, run.rows[r * run.count + i], run.masks[i]);
}

// Bytes [first, last] of a row covering pixels x1..x2, with their end masks.
struct ByteRange {
  int first, last;
  uint8_t first_mask, last_mask;
};
ByteRange byte_range(int x1, int x2) {
  uint32_t p1 = uint32_t(x1) * layout.bits, p2 = uint32_t(x2 + 1) * layout.bits - 1;
  ByteRange r{int(p1 >> 3), int(p2 >> 3), uint8_t(0xFF >> (p1 & 7)), uint8_t(0xFF << (7 - (p2 & 7)))};
  if (r.first == r.last) r.first_mask = r.last_mask = uint8_t(r.first_mask & r.last_mask);
  return r;
}
uint8_t range_mask(const ByteRange& r, int b) {
  return b == r.first ? r.first_mask : b == r.last ? r.last_mask : 0xFF;
}

void scroll_up(int x, int y, int w, int h) {
  int step = screen.fontHeight;
  if (w <= 0 || h <= 0) return;
  ByteRange br = byte_range(x, x + w - 1);
  for (int row = y; row < y + h; row++) {
    bool freed = row + step >= y + h;
    uint16_t dst = layout.row(row), src = freed ? 0 : layout.row(row + step);
    for (int b = br.first; b <= br.last; b++) {
      uint8_t m = range_mask(br, b);
      uint8_t data = freed ? fill(screen.background()) : peek8(layout.segment, uint16_t(src + b));
      uint8_t old = peek8(layout.segment, uint16_t(dst + b));
      poke8(layout.segment, uint16_t(dst + b), uint8_t((old & ~m) | (data & m)));
    }
  }
}

// The save-under copy: Hercules keeps it in the card's second page at the
// same offsets; the others where the save area finds room.
void save_under(int x1, int y1, int x2, int y2) {
  release_save_slot();
  if (!grow_save_rect(x1, y1, x2, y2)) return;
  ByteRange br = byte_range(save_slot.x1, save_slot.x2);
  int width = br.last - br.first + 1, rows = save_slot.y2 - save_slot.y1 + 1;
  bool hercules = layout.row == hercules_row;
  if (!hercules && !save_area_open(1, uint32_t(width) * rows)) return;
  std::vector<uint8_t> line(static_cast<size_t>(width));
  for (int r = 0; r < rows; r++) {
    uint16_t from = uint16_t(layout.row(save_slot.y1 + r) + br.first);
    read_block(layout.segment, from, line.data(), line.size());
    if (hercules) write_block(layout.segment, uint16_t(from + 0x8000), line.data(), line.size());
    else if (!save_area_put(0, uint32_t(r * width), line.data(), line.size())) return release_save_slot();
  }
  if (hercules) save_slot.store = SaveStore::HerculesPage;
}

void restore_under() {
  if (save_slot.store == SaveStore::None) return;
  ByteRange br = byte_range(save_slot.x1, save_slot.x2);
  int width = br.last - br.first + 1, rows = save_slot.y2 - save_slot.y1 + 1;
  bool hercules = save_slot.store == SaveStore::HerculesPage;
  std::vector<uint8_t> line(static_cast<size_t>(width));
  for (int r = 0; r < rows; r++) {
    uint16_t to = uint16_t(layout.row(save_slot.y1 + r) + br.first);
    if (hercules) read_block(layout.segment, uint16_t(to + 0x8000), line.data(), line.size());
    else if (!save_area_get(0, uint32_t(r * width), line.data(), line.size())) break;
    write_block(layout.segment, to, line.data(), line.size());
  }
  release_save_slot();
}

// Bit images: one plane of packed pixels, combined a byte at a time.
uint8_t image_read(int, int y, int byte) { return peek8(layout.segment, uint16_t(layout.row(y) + byte)); }
void image_write(int, int y, int byte, uint8_t data, uint8_t mask, int combination) {
  uint16_t off = uint16_t(layout.row(y) + byte);
  poke8(layout.segment, off, combine_image(peek8(layout.segment, off), data, mask, combination));
}
BitRowAccess image_access() { return {layout.bits, 1, image_read, image_write}; }

void get_image(int x1, int y1, int x2, int y2, FarPtr target) { get_bit_image(image_access(), x1, y1, x2, y2, target); }
void put_image(FarPtr image, uint16_t length, int x, int y, int combination) {
  put_bit_image(image_access(), image, length, x, y, combination);
}
uint32_t image_size(int x1, int y1, int x2, int y2) { return bit_image_size(image_access(), x1, y1, x2, y2); }

void nothing() {}

void set_geometry(uint16_t segment, uint16_t rows, uint16_t bytes_per_row, uint16_t colors) {
  screen.videoSegment = segment;
  screen.screenHeight = rows;
  screen.bytesPerRow = bytes_per_row;
  screen.planes = 1;
  screen.colorCount = colors;
}

void cga_init() {
  bool four = screen.mode == 4 || screen.mode == 5;
  bool linear = screen.mode == 0x0F || screen.mode == 0x11;
  layout = Layout{uint16_t(linear ? 0xA000 : 0xB800), four ? 2 : 1, linear ? linear_row : cga_row};
  set_geometry(layout.segment, screen.mode == 0x0F ? 350 : screen.mode == 0x11 ? 480 : 200, 80, four ? 4 : 2);
  screen.textMode = 0;
  finish_mode_setup(true);
}

void hercules_out(uint16_t port, uint8_t v) { port_out(port, v); }
void hercules_crtc(const uint8_t (&values)[12]) {
  for (int i = 0; i < 12; i++) {
    port_out(0x3B4, uint8_t(i));
    port_out(0x3B5, values[i]);
  }
}

void hercules_init() {
  static const uint8_t kGraphicsCrtc[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
  static const uint8_t kTextCrtc[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};
  layout = Layout{0xB000, 1, hercules_row};
  bool graphics = screen.mode == kModeHerculesGraphics;
  if (graphics) {
    poke8(kBiosDataSeg, kBdaVideoMode, 6);
    hercules_out(0x3B8, 0x02);  // graphics, display off
    hercules_crtc(kGraphicsCrtc);
    hercules_out(0x3BF, 0x03);
    fill_block(0xB000, 0, 0, 64000);
    hercules_out(0x3B8, 0x0A);  // graphics, display on, page 0
    screen.textMode = 0;
  } else {
    poke8(kBiosDataSeg, kBdaVideoMode, 7);
    screen.textMode = 0xFFFF;
    hercules_out(0x3B8, 0x20);
    hercules_crtc(kTextCrtc);
    hercules_out(0x3BF, 0x01);
    fill_block(0xB000, 0, 0, 64000);
    hercules_out(0x3B8, 0x28);
    set_text_geometry(80, 25);
    // Text mode has no pixels: drawing does nothing, as with the text driver.
    screen.driver = kTextDriver;
    screen.driver.InitMode = hercules_init;
  }
  set_geometry(0xB000, 348, 90, 2);
  finish_mode_setup(graphics);
}

}  // namespace

const DriverOps kHerculesDriver = {
    .InitMode = hercules_init,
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
    .BeginDraw = nothing,
    .EndDraw = nothing,
    .GetPixelRow = get_pixel_row,
};
const DriverOps kCga4Driver = {
    .InitMode = cga_init,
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
    .BeginDraw = nothing,
    .EndDraw = nothing,
    .GetPixelRow = get_pixel_row,
};
const DriverOps kCga2Driver = kCga4Driver;
const DriverOps kCga2LinearDriver = {
    .InitMode = cga_init,
    .PutPixel = put_pixel_linear,
    .GetPixel = get_pixel_linear,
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
    .BeginDraw = nothing,
    .EndDraw = nothing,
    .GetPixelRow = get_pixel_row_linear,
};

}  // namespace qel
