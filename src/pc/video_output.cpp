/*
 * Turns the card's current registers and display memory into a picture of RGB pixels, or into the
 * character codes of a text screen. render_frame sizes the image from the scan format, then takes
 * the text path, with the cursor drawn over the finished cells, or the graphics path for the
 * format's kind. Pixel values become colours through the CGA colours, the attribute controller or
 * the DAC, depending on adapter and format. Nothing is cached between calls, so a palette change
 * shows at the next render.
 */
#include "pc/video_output.h"

#include "pc/memory.h"
#include "pc/rom_fonts.h"
#include "pc/video_card.h"
#include "pc/video_palettes.h"

namespace qel {

namespace {

uint32_t rgb8(Rgb6 c) {
  // Scales 6 bits to 8 with both ends exact: 0 gives 0, 21 gives 85, 42 gives 170 and 63 gives
  // 255.
  auto up = [](uint8_t v) { return uint32_t(v & 0x3F) * 255 / 63; };
  return up(c.r) << 16 | up(c.g) << 8 | up(c.b);
}
uint32_t grey(uint8_t level) { return uint32_t(level) * 0x010101; }

// An attribute-controller colour index (0-15) as the EGA/VGA shows it.
uint32_t ac_color(const VideoCard& card, uint8_t index) {
  const VideoRegisters& r = card.regs;
  uint8_t value = r.ac[index & 0x0F];
  if (card.adapter == VideoAdapter::Vga) {
    // Bits 2 and 3 of the colour select register become DAC index bits 6 and 7, so palette value
    // 14h with select 04h means entry 54h before the mask is applied.
    uint8_t dac = uint8_t(((value & 0x3F) | (r.ac[kAcColorSelect] & 0x0C) << 4) & r.dac_mask);
    return rgb8({r.dac[dac][0], r.dac[dac][1], r.dac[dac][2]});
  }
  // Bit 3 adds AAh and bit 4 adds 55h, which makes four levels: 0, 55h, AAh and, with both, FFh.
  if (card.format.mono) return grey(uint8_t((value >> 3 & 1) * 0xAA + (value >> 4 & 1) * 0x55));
  if (card.format.height == 200 && card.format.kind != ScanKind::Text)
    return rgb8(cga_color(uint8_t((value & 7) | (value >> 1 & 8))));  // 200-line monitor: bit 4 is intensity
  return rgb8(ega_color(value));
}

uint32_t cga_text_color(uint8_t index) { return rgb8(cga_color(index)); }

const uint8_t* rom_font(int height) {
  return height >= 16 ? kRomFont8x16 : height >= 14 ? kRomFont8x14 : kRomFont8x8;
}

uint16_t start_offset(const VideoCard& card) {
  // In text modes the registers count two-byte cells, so 0800h becomes byte offset 1000h. The cast
  // wraps the result within 64 KB.
  return uint16_t((card.regs.crtc[kCrtcStartHigh] << 8 | card.regs.crtc[kCrtcStartLow]) * 2);
}

void render_text(const VideoCard& card, FrameImage& img, const ScanPhase& phase) {
  const ScanFormat& f = card.format;
  const uint8_t* font = rom_font(f.cell_height);
  // Must agree with the font rom_font chose, because it is also the distance from one glyph to the
  // next. Rows of a taller cell below the glyph stay background.
  int glyph_rows = f.cell_height >= 16 ? 16 : f.cell_height >= 14 ? 14 : 8;
  bool monochrome_card = card.adapter == VideoAdapter::Mda || card.adapter == VideoAdapter::Hercules;
  bool blink = is_ega_or_vga(card.adapter) ? (card.regs.ac[kAcMode] & 0x08) != 0 : (card.regs.mode_control & 0x20) != 0;
  uint16_t start = start_offset(card);
  for (int row = 0; row < f.rows; row++) {
    for (int col = 0; col < f.columns; col++) {
      uint16_t word = peek16(f.segment, uint16_t(start + 2 * (row * f.columns + col)));
      uint8_t c = uint8_t(word), attr = uint8_t(word >> 8);
      // With blinking on, attribute bit 7 no longer brightens the background: F1h gives background
      // 7 and blinks, while with blinking off it gives background 15.
      uint8_t fg_index = attr & 0x0F, bg_index = blink ? (attr >> 4 & 7) : attr >> 4;
      bool hidden = blink && phase.blink_off && (attr & 0x80);
      uint32_t fg, bg;
      bool underline = false;
      if (monochrome_card) {
        // Leaves out the bright and blink bits, so 70h and 78h are both reverse. Attribute 00h
        // comes out black on black.
        bool reverse = (attr & 0x77) == 0x70;
        fg = reverse ? 0 : (attr & 7) ? ((attr & 8) ? 0xFFFFFF : 0xAAAAAA) : 0;
        bg = reverse ? 0xAAAAAA : 0;
        underline = (attr & 0x07) == 0x01;
      } else if (card.adapter == VideoAdapter::Cga) {
        fg = cga_text_color(fg_index), bg = cga_text_color(bg_index);
      } else {
        fg = ac_color(card, fg_index), bg = ac_color(card, bg_index);
      }
      for (int y = 0; y < f.cell_height; y++) {
        uint8_t bits = y < glyph_rows ? font[c * glyph_rows + y] : 0;
        if (underline && y == f.cell_height - 1) bits = 0xFF;
        if (hidden) bits = 0;
        // Relies on the format: columns times cell_width and rows times cell_height must fit the
        // image, as 80 x 9 and 25 x 14 do in 720 x 350.
        uint32_t* out = &img.pixels[size_t(row * f.cell_height + y) * img.width + size_t(col * f.cell_width)];
        for (int x = 0; x < 8; x++) out[x] = bits & (0x80 >> x) ? fg : bg;
        // The ninth dot repeats the eighth for the line-drawing characters.
        if (f.cell_width == 9) out[8] = (c >= 0xC0 && c <= 0xDF && (bits & 1)) ? fg : bg;
      }
    }
  }
}

// The hardware cursor: the rows from the CRTC's cursor start to its end of
// the cell at the cursor address, in the cell's foreground colour.  Bit 5
// of the start register hides it, and so does a start after the end.
void draw_cursor(const VideoCard& card, FrameImage& img) {
  const ScanFormat& f = card.format;
  const uint8_t* crtc = card.regs.crtc;
  if (crtc[kCrtcCursorStart] & 0x20) return;
  int first = crtc[kCrtcCursorStart] & 0x1F, last = crtc[kCrtcCursorEnd] & 0x1F;
  if (first > last || first >= f.cell_height) return;
  if (last >= f.cell_height) last = f.cell_height - 1;
  // Both addresses count cells, so the difference is the place on the visible page. With start
  // 0800h and cursor 0855h the cell is 85, which is row 1, column 5 at 80 columns. A cursor
  // outside the visible page is not drawn.
  int cell = (crtc[kCrtcCursorHigh] << 8 | crtc[kCrtcCursorLow]) - (crtc[kCrtcStartHigh] << 8 | crtc[kCrtcStartLow]);
  if (cell < 0 || cell >= f.columns * f.rows) return;
  int row = cell / f.columns, col = cell % f.columns;
  uint8_t attr = peek8(f.segment, uint16_t(start_offset(card) + 2 * cell + 1));
  bool mono = card.adapter == VideoAdapter::Mda || card.adapter == VideoAdapter::Hercules;
  uint32_t color = mono ? 0xAAAAAA : card.adapter == VideoAdapter::Cga ? cga_text_color(attr & 0x0F) : ac_color(card, attr & 0x0F);
  for (int y = first; y <= last; y++) {
    uint32_t* out = &img.pixels[size_t(row * f.cell_height + y) * img.width + size_t(col * f.cell_width)];
    for (int x = 0; x < f.cell_width; x++) out[x] = color;
  }
}

// Colour of a CGA-adapter pixel value in the 4-colour and 2-colour modes.
uint32_t cga_pixel(const VideoCard& card, int value, bool four) {
  uint8_t cs = card.regs.color_select;
  if (!four) return value ? cga_text_color(cs & 0x0F) : 0;
  if (value == 0) return cga_text_color(cs & 0x0F);
  // Colour select 30h and value 2 give 5, then 13 with the intensity bit. Without bit 5, values 1
  // to 3 give 2, 4 and 6.
  uint8_t base = (cs & 0x20) ? uint8_t(value * 2 + 1) : uint8_t(value * 2);  // palette 1: cyan, magenta, white
  return cga_text_color(uint8_t(base | ((cs & 0x10) ? 8 : 0)));
}

// The planar modes a byte of each plane at a time, through the sixteen
// colours of the palette as they stand for this frame (the window shows
// this 60 times a second).
void render_planar(const VideoCard& card, FrameImage& img) {
  const ScanFormat& f = card.format;
  uint32_t colors[16];
  // The plane enable mask is applied once per colour here and not per pixel: with 07h there, value
  // 15 takes the colour of value 7.
  for (int i = 0; i < 16; i++) colors[i] = ac_color(card, uint8_t(i & card.regs.ac[kAcPlaneEnable]));
  uint16_t start = start_offset(card);
  for (int y = 0; y < f.height; y++) {
    uint32_t* out = &img.pixels[size_t(y) * img.width];
    uint16_t row = uint16_t(start + y * f.bytes_per_row);
    for (int x = 0; x < f.width; x += 8) {
      uint16_t off = uint16_t(row + x / 8);
      uint8_t p0 = card.planes[0][off], p1 = card.planes[1][off], p2 = card.planes[2][off], p3 = card.planes[3][off];
      for (int bit = 0; bit < 8 && x + bit < f.width; bit++) {
        int s = 7 - bit;
        int v = (p0 >> s & 1) | (p1 >> s & 1) << 1 | (p2 >> s & 1) << 2 | (p3 >> s & 1) << 3;
        out[x + bit] = colors[v];
      }
    }
  }
}

void render_graphics(const VideoCard& card, FrameImage& img) {
  const ScanFormat& f = card.format;
  if (f.kind == ScanKind::Planar) return render_planar(card, img);
  bool cga = card.adapter == VideoAdapter::Cga;
  uint16_t start = start_offset(card);
  for (int y = 0; y < f.height; y++) {
    uint32_t* out = &img.pixels[size_t(y) * img.width];
    for (int x = 0; x < f.width; x++) {
      int v = 0;
      switch (f.kind) {
        case ScanKind::Cga4:
          // Odd rows lie 2000h above even ones. Pixel x = 5, y = 3 is in byte 2000h + 80 + 1 =
          // 2051h, shifted right by 4, since the leftmost pixel has the top two bits.
          v = peek8(f.segment, uint16_t((y & 1) * 0x2000 + (y >> 1) * 80 + x / 4)) >> (6 - 2 * (x & 3)) & 3;
          out[x] = cga ? cga_pixel(card, v, true) : ac_color(card, uint8_t(v));
          break;
        case ScanKind::Cga2:
          v = peek8(f.segment, uint16_t((y & 1) * 0x2000 + (y >> 1) * 80 + x / 8)) >> (7 - (x & 7)) & 1;
          out[x] = cga ? cga_pixel(card, v, false) : ac_color(card, uint8_t(v));
          break;
        case ScanKind::Hercules:
          // Row 6 is the second row of bank 2, so x = 10 reads bit 5 of byte 4000h + 90 + 1 =
          // 405Bh.
          v = peek8(f.segment, uint16_t((y & 3) * 0x2000 + (y >> 2) * 90 + x / 8)) >> (7 - (x & 7)) & 1;
          out[x] = v ? 0xFFFFFF : 0;
          break;
        case ScanKind::Planar: {
          uint16_t off = uint16_t(start + y * f.bytes_per_row + x / 8);
          for (int p = 0; p < 4; p++) v |= (card.planes[p][off] >> (7 - (x & 7)) & 1) << p;
          out[x] = ac_color(card, uint8_t(v & card.regs.ac[kAcPlaneEnable]));
          break;
        }
        case ScanKind::Linear256: {
          uint8_t i = uint8_t(memory[linear(0xA000, uint16_t(y * 320 + x))] & card.regs.dac_mask);
          out[x] = rgb8({card.regs.dac[i][0], card.regs.dac[i][1], card.regs.dac[i][2]});
          break;
        }
        default: break;
      }
    }
  }
}

}  // namespace

FrameImage render_frame() { return render_frame(ScanPhase{}); }

FrameImage render_frame(const ScanPhase& phase) {
  const VideoCard& card = video_card();
  FrameImage img;
  img.width = card.format.width;
  img.height = card.format.height;
  // Has to come before the renderers, which write through raw pointers into this buffer. Pixels
  // that no cell covers stay black.
  img.pixels.assign(size_t(img.width) * img.height, 0);
  if (card.format.kind == ScanKind::Text) {
    render_text(card, img, phase);
    if (phase.cursor_on) draw_cursor(card, img);
  } else {
    render_graphics(card, img);
  }
  return img;
}

uint32_t text_color_rgb(uint8_t index) {
  const VideoCard& card = video_card();
  return card.adapter == VideoAdapter::Cga ? cga_text_color(index & 0x0F) : ac_color(card, index & 0x0F);
}

TextScreen read_text_screen() {
  const VideoCard& card = video_card();
  TextScreen t;
  if (card.format.kind != ScanKind::Text) return t;
  t.columns = card.format.columns;
  t.rows = card.format.rows;
  uint16_t start = start_offset(card);
  // Character codes sit at even offsets and attributes at odd ones, so the step of two picks out
  // the codes, row by row.
  for (int i = 0; i < t.columns * t.rows; i++) t.chars.push_back(peek8(card.format.segment, uint16_t(start + 2 * i)));
  return t;
}

}  // namespace qel
