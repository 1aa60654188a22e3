/*
 * Answers the video interrupt 10h for the emulated display adapters. At start it puts the fonts
 * and vectors in memory and sets a first text mode; after that int10 sends each call to a small
 * service. A mode change looks up kModes, then fills the BIOS data area, the card's registers and
 * the scan format from that one entry. The text services keep no state of their own: they read
 * columns, rows and cursor back from the BIOS data area, so a mode must be set before they are
 * used.
 */
#include "pc/video_bios.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/rom_fonts.h"
#include "pc/video_card.h"
#include "pc/video_palettes.h"

namespace qel {

namespace {

// Text modes leave width and height at 0, because format_of works them out from the cells and the
// adapter's character box.
struct BiosMode {
  uint8_t number;
  ScanKind kind;
  uint8_t columns, rows;   // character cells
  uint16_t width, height;  // pixels (graphics modes)
  uint16_t page_size;
  uint16_t segment;
};

constexpr BiosMode kModes[] = {
    {0x00, ScanKind::Text, 40, 25, 0, 0, 0x0800, 0xB800},
    {0x01, ScanKind::Text, 40, 25, 0, 0, 0x0800, 0xB800},
    {0x02, ScanKind::Text, 80, 25, 0, 0, 0x1000, 0xB800},
    {0x03, ScanKind::Text, 80, 25, 0, 0, 0x1000, 0xB800},
    {0x04, ScanKind::Cga4, 40, 25, 320, 200, 0x4000, 0xB800},
    {0x05, ScanKind::Cga4, 40, 25, 320, 200, 0x4000, 0xB800},
    {0x06, ScanKind::Cga2, 80, 25, 640, 200, 0x4000, 0xB800},
    {0x07, ScanKind::Text, 80, 25, 0, 0, 0x1000, 0xB000},
    {0x0D, ScanKind::Planar, 40, 25, 320, 200, 0x2000, 0xA000},
    {0x0E, ScanKind::Planar, 80, 25, 640, 200, 0x4000, 0xA000},
    {0x0F, ScanKind::Planar, 80, 25, 640, 350, 0x8000, 0xA000},
    {0x10, ScanKind::Planar, 80, 25, 640, 350, 0x8000, 0xA000},
    {0x11, ScanKind::Planar, 80, 30, 640, 480, 0xA000, 0xA000},
    {0x12, ScanKind::Planar, 80, 30, 640, 480, 0xA000, 0xA000},
    {0x13, ScanKind::Linear256, 40, 25, 320, 200, 0xFA00, 0xA000},
};

VideoCard& card() { return video_card(); }
VideoAdapter adapter() { return card().adapter; }

// Gives null for a number not in the table, which set_mode takes as a request to ignore.
const BiosMode* find_mode(uint8_t m) {
  for (const BiosMode& bm : kModes)
    if (bm.number == m) return &bm;
  return nullptr;
}

// The table covers the adapters together; this keeps a mode from being set on one that lacks it.
// Modes 7 and 0Fh need the monochrome EGA or a VGA, and on the Hercules and MDA only mode 7
// exists.
bool adapter_shows(uint8_t m) {
  switch (adapter()) {
    case VideoAdapter::Mda:
    case VideoAdapter::Hercules: return m == 7;
    case VideoAdapter::Cga: return m <= 6;
    case VideoAdapter::Ega: return m <= 6 || m == 0x0D || m == 0x0E || m == 0x10;
    case VideoAdapter::EgaMono: return m == 7 || m == 0x0F;
    case VideoAdapter::Vga: return m <= 7 || (m >= 0x0D && m <= 0x13);
  }
  return false;
}

// Height of the character box of text modes, and of the graphics font.
uint8_t char_height(const BiosMode& bm) {
  // The box makes the rows fill the picture: 350 lines hold 25 rows of 14, 480 hold 30 rows of 16,
  // and 200 hold 25 rows of 8.
  if (bm.kind != ScanKind::Text) return bm.number == 0x0F || bm.number == 0x10 ? 14 : bm.rows == 30 ? 16 : 8;
  switch (adapter()) {
    case VideoAdapter::Cga: return 8;
    case VideoAdapter::Vga: return 16;
    default: return 14;
  }
}

bool mono_mode(uint8_t m) { return m == 7 || m == 0x0F; }

void poke_bda8(uint16_t off, uint8_t v) { poke8(kBiosDataSeg, off, v); }
void poke_bda16(uint16_t off, uint16_t v) { poke16(kBiosDataSeg, off, v); }
uint8_t bda8(uint16_t off) { return peek8(kBiosDataSeg, off); }
uint16_t bda16(uint16_t off) { return peek16(kBiosDataSeg, off); }

// Attribute controller palettes the BIOS loads.
constexpr uint8_t kPalette16[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr uint8_t kPalette200[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                     0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
// The four colours of modes 4 and 5 use the first four entries. 13h, 15h and 17h are colours 3, 5
// and 7 with the intensity bit 10h.
constexpr uint8_t kPaletteCga4[16] = {0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07,
                                      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr uint8_t kPaletteMono[16] = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                      0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
// Mode 0Fh enables planes 0 and 2 only, so a pixel can select just entries 0, 1, 4 and 5.
constexpr uint8_t kPalette0F[16] = {0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00,
                                    0x00, 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00};

// The defaults suit a 16-colour graphics mode, and the switch changes what differs. The table is
// copied before the fills below, which overwrite parts of it for modes 6, 11h and 13h.
void load_attribute_controller(const BiosMode& bm) {
  VideoRegisters& r = card().regs;
  const uint8_t* palette = kPalette16;
  uint8_t mode = 0x01, planes = 0x0F;
  switch (bm.number) {
    case 0x04: case 0x05: palette = kPaletteCga4, planes = 0x03; break;
    case 0x06: palette = kPaletteCga4, planes = 0x01; break;
    case 0x07: palette = kPaletteMono, mode = 0x0E; break;
    case 0x0F: palette = kPalette0F, mode = 0x0B, planes = 0x05; break;
    case 0x11: planes = 0x01; break;
    case 0x13: mode = 0x41; break;
    default:
      if (bm.kind == ScanKind::Text) mode = 0x08;
      // The EGA's 200-line modes drive a CGA-type monitor: bit 4 is intensity.
      if (adapter() == VideoAdapter::Ega && bm.height == 200) palette = kPalette200;
      break;
  }
  for (int i = 0; i < 16; i++) r.ac[i] = palette[i];
  // Entry 0 stays black, and the other 15 become the same white, so any nonzero pixel value shows
  // alike.
  if (bm.number == 0x06) std::fill(r.ac + 1, r.ac + 16, uint8_t(0x17));
  if (bm.number == 0x11) std::fill(r.ac + 1, r.ac + 16, uint8_t(0x3F));
  if (bm.number == 0x13)
    for (int i = 0; i < 16; i++) r.ac[i] = uint8_t(i);
  r.ac[kAcMode] = mode;
  r.ac[kAcOverscan] = 0;
  r.ac[kAcPlaneEnable] = planes;
  r.ac[0x13] = 0;
  r.ac[kAcColorSelect] = 0;
  // The attribute port takes index and data in turn, so the next write after a mode change must
  // count as an index.
  r.ac_data_next = false;
}

// The index here is the value a palette register gives out, not the pixel's colour number, so the
// colours have to agree with the table chosen in load_attribute_controller.
void load_dac(const BiosMode& bm) {
  VideoRegisters& r = card().regs;
  for (int i = 0; i < 256; i++) {
    Rgb6 c;
    if (bm.number == 0x13) {
      c = vga_default_256(i);
    } else if (mono_mode(bm.number)) {
      // Monochrome: bit 3 of the palette value is video, bit 4 intensity.
      uint8_t level = uint8_t((i >> 3 & 1) * 42 + (i >> 4 & 1) * 21);
      c = {level, level, level};
    } else if (bm.kind != ScanKind::Text && bm.height == 200) {
      // 200-line modes as on a CGA-type monitor: bit 4 is intensity.
      c = cga_color(uint8_t((i & 7) | (i >> 1 & 8)));
    } else {
      // Palette values have six bits here, so the 64 colours repeat four times over the 256
      // entries.
      c = ega_color(uint8_t(i & 0x3F));
    }
    r.dac[i][0] = c.r, r.dac[i][1] = c.g, r.dac[i][2] = c.b;
  }
  r.dac_mask = 0xFF;
}

void load_sequencer_and_gc(const BiosMode& bm) {
  VideoRegisters& r = card().regs;
  // Registers not named below are meant to be 0, so values left by the previous mode are cleared
  // first.
  std::memset(r.gc, 0, sizeof r.gc);
  std::memset(r.seq, 0, sizeof r.seq);
  r.seq[0] = 0x03;
  // Text keeps characters in plane 0 and attributes in plane 1, so writes reach only those two;
  // graphics modes open all four planes.
  r.seq[kSeqMapMask] = bm.kind == ScanKind::Text ? 0x03 : 0x0F;
  r.seq[kSeqMemoryMode] = bm.kind == ScanKind::Text ? 0x02 : bm.kind == ScanKind::Linear256 ? 0x0E : 0x06;
  r.gc[kGcBitMask] = 0xFF;
  r.gc[kGcColorDontCare] = 0x0F;
  switch (bm.kind) {
    // Bits 2 and 3 of the miscellaneous register choose the memory window: 0Ah puts it at B000h,
    // 0Eh at B800h, and the 05h used below at A000h. It has to agree with the segment in kModes.
    case ScanKind::Text: r.gc[kGcMode] = 0x10, r.gc[kGcMisc] = bm.segment == 0xB000 ? 0x0A : 0x0E; break;
    case ScanKind::Cga4: r.gc[kGcMode] = 0x30, r.gc[kGcMisc] = 0x0F; break;
    case ScanKind::Cga2: r.gc[kGcMisc] = 0x0D; break;
    case ScanKind::Linear256: r.gc[kGcMode] = 0x40, r.gc[kGcMisc] = 0x05; break;
    default: r.gc[kGcMisc] = 0x05; break;
  }
}

// The CRT controller's cursor, start address and character height.
void load_crtc(const BiosMode& bm, uint8_t cell) {
  uint8_t* c = card().regs.crtc;
  // The text cursor covers the last two lines of the box, 14 and 15 when it is 16 high. In
  // graphics modes bit 5 turns the cursor off.
  c[kCrtcCursorStart] = bm.kind == ScanKind::Text ? uint8_t(cell - 2) : 0x20;
  c[kCrtcCursorEnd] = uint8_t(cell - 1);
  c[kCrtcStartHigh] = c[kCrtcStartLow] = 0;
  c[kCrtcCursorHigh] = c[kCrtcCursorLow] = 0;
  c[0x09] = uint8_t(cell - 1);
}

// Indexed by mode number, with entries for 0 to 7 only; set_mode must not look up a higher mode
// here.
constexpr uint8_t kCgaModeControl[8] = {0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29};

ScanFormat format_of(const BiosMode& bm, uint8_t cell) {
  ScanFormat f;
  f.kind = bm.kind;
  f.segment = bm.segment;
  f.columns = bm.columns;
  f.rows = bm.rows;
  f.cell_height = cell;
  f.mono = mono_mode(bm.number) || adapter() == VideoAdapter::Mda || adapter() == VideoAdapter::Hercules;
  if (bm.kind == ScanKind::Text) {
    // VGA and the monochrome displays draw 9-dot character boxes.
    bool nine = adapter() == VideoAdapter::Vga || bm.number == 7;
    f.cell_width = nine ? 9 : 8;
    // On a VGA in mode 3 this gives 80 x 9 = 720 by 25 x 16 = 400 pixels.
    f.width = uint16_t(f.columns * f.cell_width);
    f.height = uint16_t(f.rows * cell);
    f.bytes_per_row = uint16_t(2 * f.columns);
  } else {
    f.width = bm.width;
    f.height = bm.height;
    // Four-colour pixels take 2 bits, so 320 of them fill 80 bytes. The remaining kinds take 1 bit
    // a pixel, in planar modes for each plane: 640 / 8 = 80.
    f.bytes_per_row = bm.kind == ScanKind::Linear256 ? 320 : bm.kind == ScanKind::Cga4 ? 80 : uint16_t(bm.width / 8);
    f.cell_width = 8;
  }
  return f;
}

void clear_video_memory(const BiosMode& bm) {
  switch (bm.kind) {
    case ScanKind::Text: {
      // 4000h cells of two bytes make 32 KB, so the other text pages are blanked along with page
      // 0. The array is built once, on first use.
      static const std::array<uint16_t, 0x4000> blanks = [] {
        std::array<uint16_t, 0x4000> cells;
        cells.fill(0x0720);  // a space, light grey on black
        return cells;
      }();
      write_block(bm.segment, 0, blanks.data(), sizeof blanks);
      break;
    }
    // Clears the planes directly, so the map mask and write mode of the graphics controller play
    // no part.
    case ScanKind::Planar: std::memset(card().planes, 0, sizeof card().planes); break;
    case ScanKind::Linear256: fill_block(0xA000, 0, 0, 0x10000); break;
    default: fill_block(0xB800, 0, 0, 0x8000); break;
  }
}

FarPtr graphics_font(uint8_t m) {
  switch (m) {
    case 0x04: case 0x05: case 0x06: return kRomFont8x8Low;
    case 0x0F: case 0x10: return kVideoBiosFont8x14;
    case 0x11: case 0x12: return kVideoBiosFont8x16;
    default: return kVideoBiosFont8x8;
  }
}

// Bit 7 of the request asks to keep the picture: 93h is mode 13h without clearing. An unknown
// mode, or one the adapter lacks, returns before anything is changed, so the old mode goes on.
void set_mode(uint8_t request) {
  uint8_t m = request & 0x7F;
  const BiosMode* bm = find_mode(m);
  if (!bm || !adapter_shows(m)) return;
  uint8_t cell = char_height(*bm);
  bool mono = bm->segment == 0xB000;
  uint16_t equipment = bda16(kBdaEquipment);
  // Bits 4 and 5 of the equipment word give the display type: both set for monochrome, bit 5 alone
  // for 80-column colour.
  poke_bda16(kBdaEquipment, uint16_t((equipment & ~0x30) | (mono ? 0x30 : 0x20)));
  poke_bda8(kBdaVideoMode, m);
  poke_bda16(kBdaColumns, bm->columns);
  poke_bda16(kBdaPageSize, bm->page_size);
  poke_bda16(kBdaPageStart, 0);
  for (int page = 0; page < 8; page++) poke_bda16(uint16_t(kBdaCursorPos + 2 * page), 0);
  // The start line goes in the high byte and the end line in the low byte: a 16-line box gives
  // 0E0Fh.
  poke_bda16(kBdaCursorShape, uint16_t((cell - 2) << 8 | (cell - 1)));
  poke_bda8(kBdaActivePage, 0);
  ScanFormat f = format_of(*bm, cell);
  set_scan_format(f);
  VideoRegisters& r = card().regs;
  load_crtc(*bm, cell);
  if (is_ega_or_vga(adapter())) {
    poke_bda8(kBdaRowsMinus1, uint8_t(bm->rows - 1));
    poke_bda16(kBdaCharHeight, cell);
    // The "keep the picture" bit is stored here, and function 0Fh reports it again in bit 7 of the
    // mode.
    poke_bda8(kBdaEgaInfo, uint8_t((request & 0x80) | (mono ? 0x02 : 0x00) | 0x60));
    load_sequencer_and_gc(*bm);
    load_attribute_controller(*bm);
    if (adapter() == VideoAdapter::Vga) load_dac(*bm);
    r.misc_output = mono ? 0x62 : 0x63;
    poke_bda8(kBdaModeControl, m < 8 ? kCgaModeControl[m] : 0x29);
  } else if (adapter() == VideoAdapter::Cga) {
    // adapter_shows lets a CGA have only modes 0 to 6, so the index stays within the table.
    r.mode_control = kCgaModeControl[m];
    r.color_select = m == 6 ? 0x3F : 0x30;
    poke_bda8(kBdaModeControl, r.mode_control);
    poke8(kBiosDataSeg, 0x66, r.color_select);
  } else {
    r.mode_control = 0x29;  // MDA and Hercules: high resolution, video on, blink
    r.hercules_config = 0;
    poke_bda8(kBdaModeControl, r.mode_control);
  }
  poke_bda16(kBdaCrtcPort, crtc_port(card()));
  // Vector 43h points at the font for graphics modes, and font_information reads it back. Text
  // modes leave it as it was.
  if (bm->kind != ScanKind::Text) set_vector(0x43, graphics_font(m));
  // Clearing comes last, when the registers and the scan format already describe the new mode.
  if (!(request & 0x80)) clear_video_memory(*bm);
}

// Text-mode character services work on page 0 of the current mode.
bool in_text_mode() { return card().format.kind == ScanKind::Text; }
uint16_t text_seg() { return card().format.segment; }
// A cell is two bytes, character then attribute: with 80 columns, row 2 and column 5 give 2 x 165
// = 330.
uint16_t cell_offset(int row, int col) {
  return uint16_t(bda16(kBdaPageStart) + 2 * (row * bda16(kBdaColumns) + col));
}
// set_mode stores the row count only for EGA and VGA, so the other adapters use their fixed 25.
int text_rows() { return is_ega_or_vga(adapter()) ? bda8(kBdaRowsMinus1) + 1 : 25; }

void move_cursor(int row, int col) {
  poke_bda16(kBdaCursorPos, uint16_t(row << 8 | col));
  // The CRT controller counts cells, not bytes, so the offset is halved: 330 becomes 165.
  uint16_t cell = uint16_t(cell_offset(row, col) / 2);
  card().regs.crtc[kCrtcCursorHigh] = uint8_t(cell >> 8);
  card().regs.crtc[kCrtcCursorLow] = uint8_t(cell);
}

// Scrolls the rectangle rows top..bottom, columns left..right by n lines
// (all of it when n is 0 or too large), blanking with attr.
void scroll(int n, bool up, uint8_t attr, int top, int left, int bottom, int right) {
  int rows = text_rows(), cols = bda16(kBdaColumns);
  // The rectangle is cut to the screen first, so a caller may pass 255 for the last row or column.
  // If nothing is left, the function returns.
  bottom = std::min(bottom, rows - 1), right = std::min(right, cols - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (n == 0 || n > height) n = height;
  for (int i = 0; i < height; i++) {
    // The copy moves away from its source: scrolling up starts at the top row and scrolling down
    // at the bottom one, so a row is read before it is overwritten. With rows 0 to 24 and n = 1,
    // row 0 takes row 1, and row 24 would take row 25, outside the rectangle, so it is blanked.
    int row = up ? top + i : bottom - i;
    int from = up ? row + n : row - n;
    for (int col = left; col <= right; col++) {
      uint16_t word = (from >= top && from <= bottom) ? peek16(text_seg(), cell_offset(from, col))
                                                      : uint16_t(attr << 8 | ' ');
      poke16(text_seg(), cell_offset(row, col), word);
    }
  }
}

void teletype(uint8_t c) {
  uint16_t pos = bda16(kBdaCursorPos);
  int row = pos >> 8, col = pos & 0xFF, cols = bda16(kBdaColumns);
  switch (c) {
    case 7: return;  // the bell: the speaker is the sound device's business
    case 8: if (col > 0) col--; break;
    case 10: row++; break;
    case 13: col = 0; break;
    default:
      // Only the character byte is written, so the cell keeps its attribute.
      if (in_text_mode()) poke8(text_seg(), cell_offset(row, col), c);
      // After column 79 of 80 the position wraps to column 0 of the next row, which may then need
      // the scroll below.
      if (++col >= cols) col = 0, row++;
      break;
  }
  if (row >= text_rows()) {
    row = text_rows() - 1;
    // The new bottom line takes its attribute from the cell at the cursor, read before the scroll
    // moves it.
    if (in_text_mode()) scroll(1, true, uint8_t(peek16(text_seg(), cell_offset(row, col)) >> 8), 0, 0, row, cols - 1);
  }
  move_cursor(row, col);
}

void palette_services(Regs& r) {
  VideoRegisters& v = card().regs;
  bool vga = adapter() == VideoAdapter::Vga;
  switch (r.al()) {
    // The registers after the 16 palette entries hold the mode, overscan and the like, so a larger
    // number must not reach them.
    case 0x00: if (r.bl() < 16) v.ac[r.bl()] = r.bh(); break;
    case 0x01: v.ac[kAcOverscan] = r.bh(); break;
    case 0x02:
      // The caller's table at ES:DX has 17 bytes: the 16 palette registers and then the overscan
      // colour.
      for (int i = 0; i < 16; i++) v.ac[i] = peek8(r.es, uint16_t(r.dx + i));
      v.ac[kAcOverscan] = peek8(r.es, uint16_t(r.dx + 16));
      break;
    case 0x03: v.ac[kAcMode] = uint8_t((v.ac[kAcMode] & ~0x08) | (r.bl() ? 0x08 : 0)); break;
    // Reading registers back is answered only on the VGA; on an EGA the caller's registers stay
    // unchanged.
    case 0x07: if (vga && r.bl() < 16) r.bx = uint16_t(v.ac[r.bl()] << 8 | r.bl()); break;
    case 0x08: if (vga) r.bx = uint16_t(v.ac[kAcOverscan] << 8 | r.bl()); break;
    case 0x09:
      if (!vga) break;
      for (int i = 0; i < 16; i++) poke8(r.es, uint16_t(r.dx + i), v.ac[i]);
      poke8(r.es, uint16_t(r.dx + 16), v.ac[kAcOverscan]);
      break;
    case 0x10:
      // Red comes in DH, green in CH and blue in CL, each cut to the 6 bits the DAC holds.
      if (vga) v.dac[r.bl()][0] = r.dx >> 8 & 0x3F, v.dac[r.bl()][1] = r.cx >> 8 & 0x3F, v.dac[r.bl()][2] = r.cx & 0x3F;
      break;
    case 0x12:
      for (int i = 0; vga && i < r.cx; i++)
        for (int k = 0; k < 3; k++) v.dac[(r.bx + i) & 0xFF][k] = peek8(r.es, uint16_t(r.dx + 3 * i + k)) & 0x3F;
      break;
    case 0x15:
      if (vga) r.dx = uint16_t(v.dac[r.bl()][0] << 8 | (r.dx & 0xFF)), r.cx = uint16_t(v.dac[r.bl()][1] << 8 | v.dac[r.bl()][2]);
      break;
    case 0x17:
      for (int i = 0; vga && i < r.cx; i++)
        for (int k = 0; k < 3; k++) poke8(r.es, uint16_t(r.dx + 3 * i + k), v.dac[(r.bx + i) & 0xFF][k]);
      break;
    default: break;
  }
}

void font_information(Regs& r) {
  static const FarPtr kFonts[8] = {0, 0, kVideoBiosFont8x14, kRomFont8x8Low, kRomFont8x8High,
                                   kVideoBiosFont8x14, kVideoBiosFont8x16, kVideoBiosFont8x16};
  uint8_t which = r.bh();
  // BH 0 and 1 report what the vectors point to now, so a font installed by the program is seen;
  // the first two table entries are therefore never read. A number above 7 gives a null pointer.
  FarPtr font = which == 0 ? get_vector(0x1F) : which == 1 ? get_vector(0x43) : which < 8 ? kFonts[which] : 0;
  // The 8x16 font is put into the ROM only for a VGA, so other adapters must not be given its
  // address.
  if (adapter() != VideoAdapter::Vga && (which == 6 || which == 7)) font = 0;
  r.es = far_seg(font);
  r.bp = far_off(font);
  // This is the box height of the current mode, whichever font was asked for.
  r.cx = bda16(kBdaCharHeight);
  r.dx = uint16_t((r.dx & 0xFF00) | bda8(kBdaRowsMinus1));
}

// The function number is in AH and results go back through r. A function that is not handled, or
// that the adapter lacks, leaves the registers as they came.
void int10(Regs& r) {
  switch (r.ah()) {
    case 0x00: set_mode(r.al()); break;
    case 0x01:
      poke_bda16(kBdaCursorShape, r.cx);
      card().regs.crtc[kCrtcCursorStart] = r.cx >> 8, card().regs.crtc[kCrtcCursorEnd] = uint8_t(r.cx);
      break;
    // The cursor of another page is not moved, because move_cursor writes page 0's position and
    // the hardware cursor.
    case 0x02: if (r.bh() == 0) move_cursor(r.dx >> 8, r.dx & 0xFF); break;
    case 0x03: r.dx = bda16(uint16_t(kBdaCursorPos + 2 * (r.bh() & 7))), r.cx = bda16(kBdaCursorShape); break;
    case 0x06:
    case 0x07:
      if (in_text_mode()) scroll(r.al(), r.ah() == 6, r.bh(), r.cx >> 8, r.cx & 0xFF, r.dx >> 8, r.dx & 0xFF);
      break;
    case 0x08:
      if (in_text_mode()) {
        uint16_t pos = bda16(kBdaCursorPos);
        // The cell's word already has the layout the caller expects: character in AL, attribute in
        // AH.
        r.ax = peek16(text_seg(), cell_offset(pos >> 8, pos & 0xFF));
      }
      break;
    case 0x09:
    case 0x0A:
      if (in_text_mode()) {
        uint16_t pos = bda16(kBdaCursorPos);
        uint16_t off = cell_offset(pos >> 8, pos & 0xFF);
        // The offset simply runs on, so a count past the end of a row continues on the next one.
        // The cursor stays where it is. Function 09h writes the attribute as well, 0Ah leaves it.
        for (int i = 0; i < r.cx; i++, off = uint16_t(off + 2)) {
          poke8(text_seg(), off, r.al());
          if (r.ah() == 0x09) poke8(text_seg(), uint16_t(off + 1), r.bl());
        }
      }
      break;
    case 0x0B:
      if (adapter() == VideoAdapter::Cga) {
        uint8_t& cs = card().regs.color_select;
        // BH 0 sets the low five bits, the background colour and its intensity; another value uses
        // bit 0 of BL to choose the four-colour palette in bit 5.
        cs = r.bh() == 0 ? uint8_t((cs & 0xE0) | (r.bl() & 0x1F)) : uint8_t((cs & ~0x20) | (r.bl() & 1 ? 0x20 : 0));
      }
      break;
    case 0x0E: teletype(r.al()); break;
    case 0x0F:
      // Columns go in AH and the mode in AL: 80 columns in mode 3 give 5003h. BH then reports page
      // 0, while BL is kept.
      r.ax = uint16_t(bda16(kBdaColumns) << 8 | bda8(kBdaVideoMode) | (bda8(kBdaEgaInfo) & 0x80));
      r.bx = uint16_t(r.bx & 0xFF);
      break;
    case 0x10: if (is_ega_or_vga(adapter())) palette_services(r); break;
    case 0x11: if (is_ega_or_vga(adapter()) && r.al() == 0x30) font_information(r); break;
    case 0x12:
      if (is_ega_or_vga(adapter()) && r.bl() == 0x10) {
        bool mono = adapter() == VideoAdapter::EgaMono;
        r.bx = uint16_t((mono ? 0x0100 : 0x0000) | 0x03);  // 256 KB
        r.cx = mono ? 0x000B : 0x0009;                       // switches: enhanced colour, or monochrome
      }
      break;
    case 0x1A:
      if (adapter() == VideoAdapter::Vga && r.al() == 0x00) {
        // AL set to 1Ah tells the caller that the function exists, so it is left alone on other
        // adapters.
        r.set_al(0x1A);
        r.bx = card().format.mono ? 0x0007 : 0x0008;
      }
      break;
    default: break;
  }
}

void put_fonts_in_rom() {
  // The 8x8 font is stored in halves: 128 characters of 8 bytes make 1024. The upper half has a
  // place of its own, which vector 1Fh points to.
  write_block(far_seg(kRomFont8x8Low), far_off(kRomFont8x8Low), kRomFont8x8, 1024);
  write_block(far_seg(kRomFont8x8High), far_off(kRomFont8x8High), kRomFont8x8 + 1024, 1024);
  set_vector(0x1F, kRomFont8x8High);
  set_vector(0x43, kRomFont8x8Low);
  if (!is_ega_or_vga(adapter())) return;
  // Stored low byte first, so memory holds 55h and then AAh, as a scan for option ROMs expects.
  poke16(kVideoBiosSeg, 0, 0xAA55);  // option ROM signature
  // The length is in units of 512 bytes: 40h is 64, and 64 x 512 = 32768.
  poke8(kVideoBiosSeg, 2, 0x40);     // 32 KB
  write_block(far_seg(kVideoBiosFont8x8), far_off(kVideoBiosFont8x8), kRomFont8x8, sizeof kRomFont8x8);
  write_block(far_seg(kVideoBiosFont8x14), far_off(kVideoBiosFont8x14), kRomFont8x14, sizeof kRomFont8x14);
  if (adapter() == VideoAdapter::Vga)
    write_block(far_seg(kVideoBiosFont8x16), far_off(kVideoBiosFont8x16), kRomFont8x16, sizeof kRomFont8x16);
}

}  // namespace

// The adapter must be chosen before this runs, since the fonts, the switches and the first mode
// depend on it. set_mode comes last; 7 and 3 are modes that adapter_shows accepts for the adapters
// they are given to, so a mode is in force on return.
void video_bios_init() {
  set_service(0x10, int10);
  put_fonts_in_rom();
  bool mono = adapter() == VideoAdapter::Mda || adapter() == VideoAdapter::Hercules ||
              adapter() == VideoAdapter::EgaMono;
  if (is_ega_or_vga(adapter())) poke_bda8(kBdaEgaSwitches, mono ? 0x0B : 0x09);
  set_mode(mono ? 7 : 3);
}

}  // namespace qel
