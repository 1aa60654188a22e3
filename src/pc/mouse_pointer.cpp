#include "pc/mouse_pointer.h"

#include "pc/memory.h"
#include "pc/mouse_hardware.h"
#include "pc/video_card.h"

namespace qel {

namespace {

// Where one pixel of the scanned-out layout lives.  Planar pixels are
// read and written in the card's planes themselves, so the graphics
// controller's registers and latches stay as the program left them.
struct PixelAt {
  uint16_t offset;
  int shift;  // of the pixel's lowest bit in its byte
};

int bits_per_pixel(ScanKind k) { return k == ScanKind::Cga4 ? 2 : k == ScanKind::Linear256 ? 8 : 1; }

PixelAt locate(const ScanFormat& f, int x, int y) {
  switch (f.kind) {
    case ScanKind::Cga4: return {uint16_t((y & 1) * 0x2000 + (y >> 1) * 80 + (x >> 2)), 6 - 2 * (x & 3)};
    case ScanKind::Cga2: return {uint16_t((y & 1) * 0x2000 + (y >> 1) * 80 + (x >> 3)), 7 - (x & 7)};
    case ScanKind::Hercules: return {uint16_t((y & 3) * 0x2000 + (y >> 2) * 90 + (x >> 3)), 7 - (x & 7)};
    case ScanKind::Planar: return {uint16_t(y * f.bytes_per_row + (x >> 3)), 7 - (x & 7)};
    default: return {uint16_t(y * f.width + x), 0};
  }
}

uint8_t read_pixel(const ScanFormat& f, int x, int y) {
  PixelAt p = locate(f, x, y);
  if (f.kind == ScanKind::Planar) {
    uint8_t v = 0;
    for (int plane = 0; plane < 4; plane++) v |= uint8_t((video_card().planes[plane][p.offset] >> p.shift & 1) << plane);
    return v;
  }
  uint8_t all = uint8_t((1 << bits_per_pixel(f.kind)) - 1);
  return uint8_t(peek8(f.segment, p.offset) >> p.shift & all);
}

void write_pixel(const ScanFormat& f, int x, int y, uint8_t v) {
  PixelAt p = locate(f, x, y);
  if (f.kind == ScanKind::Planar) {
    for (int plane = 0; plane < 4; plane++) {
      uint8_t& b = video_card().planes[plane][p.offset];
      b = uint8_t((b & ~(1 << p.shift)) | (v >> plane & 1) << p.shift);
    }
    return;
  }
  uint8_t all = uint8_t((1 << bits_per_pixel(f.kind)) - 1);
  uint8_t b = peek8(f.segment, p.offset);
  poke8(f.segment, p.offset, uint8_t((b & ~(all << p.shift)) | (v & all) << p.shift));
}

// The colour bits a mask bit of 1 stands for: white, or every bit of
// the pixel inverted (the low four bits in 256 colours, white there being 15).
uint8_t mask_colour(ScanKind k) {
  switch (k) {
    case ScanKind::Cga4: return 3;
    case ScanKind::Planar: case ScanKind::Linear256: return 0x0F;
    default: return 1;
  }
}

uint16_t text_cell(const ScanFormat& f, int column, int row) {
  const VideoRegisters& r = video_card().regs;
  uint16_t start = uint16_t((r.crtc[kCrtcStartHigh] << 8 | r.crtc[kCrtcStartLow]) * 2);
  return uint16_t(start + 2 * (row * f.columns + column));
}

struct Covered {
  bool drawn = false;
  uint32_t format_changes = 0;  // of the card when it was drawn
  int x = 0, y = 0;             // top-left pixel of the 16 x 16 box, or the cell
  uint8_t pixels[16][16] = {};
  uint16_t in_box = 0;          // a bit per row: the row lies on the screen
  uint16_t columns = 0;         // a bit per column (bit 15 the leftmost): on the screen
  uint16_t cell = 0;
} covered;

void draw_graphics(const ScanFormat& f, const PointerShape& shape, int x, int y) {
  covered.x = x - shape.hot_x, covered.y = y - shape.hot_y;
  covered.in_box = covered.columns = 0;
  for (int c = 0; c < 16; c++)
    if (covered.x + c >= 0 && covered.x + c < f.width) covered.columns |= uint16_t(0x8000 >> c);
  uint8_t colour = mask_colour(f.kind);
  for (int r = 0; r < 16; r++) {
    int py = covered.y + r;
    if (py < 0 || py >= f.height) continue;
    covered.in_box |= uint16_t(1 << r);
    for (int c = 0; c < 16; c++) {
      uint16_t bit = uint16_t(0x8000 >> c);
      if (!(covered.columns & bit)) continue;
      uint8_t v = read_pixel(f, covered.x + c, py);
      covered.pixels[r][c] = v;
      if (!(shape.screen_mask[r] & bit)) v = 0;
      if (shape.cursor_mask[r] & bit) v ^= colour;
      write_pixel(f, covered.x + c, py, v);
    }
  }
}

void draw_text(const ScanFormat& f, const TextPointer& text, int column, int row) {
  uint16_t off = text_cell(f, column, row);
  uint16_t word = peek16(f.segment, off);
  covered.cell = word;
  covered.x = column, covered.y = row;
  poke16(f.segment, off, uint16_t((word & text.screen) ^ text.cursor));
}

}  // namespace

void draw_pointer(const PointerShape& shape, const TextPointer& text, int x, int y) {
  erase_pointer();
  const VideoCard& card = video_card();
  const ScanFormat& f = card.format;
  if (f.kind == ScanKind::Text) {
    if (x < 0 || y < 0 || x >= f.columns || y >= f.rows) return;
    draw_text(f, text, x, y);
  } else {
    draw_graphics(f, shape, x, y);
  }
  covered.drawn = true;
  covered.format_changes = card.format_changes;
  mouse_hardware().pointer_drawn = true;
}

void erase_pointer() {
  bool on_screen = pointer_is_drawn();  // a mode set clears the screen under it
  forget_pointer();
  if (!on_screen) return;
  const ScanFormat& f = video_card().format;
  if (f.kind == ScanKind::Text) {
    poke16(f.segment, text_cell(f, covered.x, covered.y), covered.cell);
    return;
  }
  for (int r = 0; r < 16; r++) {
    if (!(covered.in_box >> r & 1)) continue;
    for (int c = 0; c < 16; c++)
      if (covered.columns & (0x8000 >> c)) write_pixel(f, covered.x + c, covered.y + r, covered.pixels[r][c]);
  }
}

bool pointer_is_drawn() { return covered.drawn && covered.format_changes == video_card().format_changes; }

void forget_pointer() {
  covered.drawn = false;
  mouse_hardware().pointer_drawn = false;
}

}  // namespace qel
