#include "pc/video_output.h"

#include "pc/memory.h"
#include "pc/rom_fonts.h"
#include "pc/video_card.h"
#include "pc/video_palettes.h"

namespace qel {

namespace {

uint32_t rgb8(Rgb6 c) {
  auto up = [](uint8_t v) { return uint32_t(v & 0x3F) * 255 / 63; };
  return up(c.r) << 16 | up(c.g) << 8 | up(c.b);
}
uint32_t grey(uint8_t level) { return uint32_t(level) * 0x010101; }

// An attribute-controller colour index (0-15) as the EGA/VGA shows it.
uint32_t ac_color(const VideoCard& card, uint8_t index) {
  const VideoRegisters& r = card.regs;
  uint8_t value = r.ac[index & 0x0F];
  if (card.adapter == VideoAdapter::Vga) {
    uint8_t dac = uint8_t(((value & 0x3F) | (r.ac[kAcColorSelect] & 0x0C) << 4) & r.dac_mask);
    return rgb8({r.dac[dac][0], r.dac[dac][1], r.dac[dac][2]});
  }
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
  return uint16_t((card.regs.crtc[kCrtcStartHigh] << 8 | card.regs.crtc[kCrtcStartLow]) * 2);
}

void render_text(const VideoCard& card, FrameImage& img) {
  const ScanFormat& f = card.format;
  const uint8_t* font = rom_font(f.cell_height);
  int glyph_rows = f.cell_height >= 16 ? 16 : f.cell_height >= 14 ? 14 : 8;
  bool monochrome_card = card.adapter == VideoAdapter::Mda || card.adapter == VideoAdapter::Hercules;
  bool blink = is_ega_or_vga(card.adapter) ? (card.regs.ac[kAcMode] & 0x08) != 0 : (card.regs.mode_control & 0x20) != 0;
  uint16_t start = start_offset(card);
  for (int row = 0; row < f.rows; row++) {
    for (int col = 0; col < f.columns; col++) {
      uint16_t word = peek16(f.segment, uint16_t(start + 2 * (row * f.columns + col)));
      uint8_t c = uint8_t(word), attr = uint8_t(word >> 8);
      uint8_t fg_index = attr & 0x0F, bg_index = blink ? (attr >> 4 & 7) : attr >> 4;
      uint32_t fg, bg;
      bool underline = false;
      if (monochrome_card) {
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
        uint32_t* out = &img.pixels[size_t(row * f.cell_height + y) * img.width + size_t(col * f.cell_width)];
        for (int x = 0; x < 8; x++) out[x] = bits & (0x80 >> x) ? fg : bg;
        // The ninth dot repeats the eighth for the line-drawing characters.
        if (f.cell_width == 9) out[8] = (c >= 0xC0 && c <= 0xDF && (bits & 1)) ? fg : bg;
      }
    }
  }
}

// Colour of a CGA-adapter pixel value in the 4-colour and 2-colour modes.
uint32_t cga_pixel(const VideoCard& card, int value, bool four) {
  uint8_t cs = card.regs.color_select;
  if (!four) return value ? cga_text_color(cs & 0x0F) : 0;
  if (value == 0) return cga_text_color(cs & 0x0F);
  uint8_t base = (cs & 0x20) ? uint8_t(value * 2 + 1) : uint8_t(value * 2);  // palette 1: cyan, magenta, white
  return cga_text_color(uint8_t(base | ((cs & 0x10) ? 8 : 0)));
}

void render_graphics(const VideoCard& card, FrameImage& img) {
  const ScanFormat& f = card.format;
  bool cga = card.adapter == VideoAdapter::Cga;
  uint16_t start = start_offset(card);
  for (int y = 0; y < f.height; y++) {
    uint32_t* out = &img.pixels[size_t(y) * img.width];
    for (int x = 0; x < f.width; x++) {
      int v = 0;
      switch (f.kind) {
        case ScanKind::Cga4:
          v = peek8(f.segment, uint16_t((y & 1) * 0x2000 + (y >> 1) * 80 + x / 4)) >> (6 - 2 * (x & 3)) & 3;
          out[x] = cga ? cga_pixel(card, v, true) : ac_color(card, uint8_t(v));
          break;
        case ScanKind::Cga2:
          v = peek8(f.segment, uint16_t((y & 1) * 0x2000 + (y >> 1) * 80 + x / 8)) >> (7 - (x & 7)) & 1;
          out[x] = cga ? cga_pixel(card, v, false) : ac_color(card, uint8_t(v));
          break;
        case ScanKind::Hercules:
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

FrameImage render_frame() {
  const VideoCard& card = video_card();
  FrameImage img;
  img.width = card.format.width;
  img.height = card.format.height;
  img.pixels.assign(size_t(img.width) * img.height, 0);
  if (card.format.kind == ScanKind::Text) render_text(card, img);
  else render_graphics(card, img);
  return img;
}

TextScreen read_text_screen() {
  const VideoCard& card = video_card();
  TextScreen t;
  if (card.format.kind != ScanKind::Text) return t;
  t.columns = card.format.columns;
  t.rows = card.format.rows;
  uint16_t start = start_offset(card);
  for (int i = 0; i < t.columns * t.rows; i++) t.chars.push_back(peek8(card.format.segment, uint16_t(start + 2 * i)));
  return t;
}

}  // namespace qel
