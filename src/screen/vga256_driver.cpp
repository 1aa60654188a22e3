// The 256-colour driver of mode 13h: byte y * 320 + x at A000h holds the
// pixel's colour.
#include <algorithm>

#include "machine/far_memory.h"
#include "pc/memory.h"
#include "screen/bit_images.h"
#include "screen/drivers.h"
#include "screen/line_drawing.h"
#include "screen/save_area.h"

namespace qel {

namespace {

constexpr uint16_t kSeg = 0xA000;
constexpr int kWidth = 320, kHeight = 200;

// The last pixel, (319, 199), gives 63999, so any on-screen position fits in 16 bits; (10, 2)
// gives 650. Nothing is checked here: coordinates off the screen still yield an offset, of some
// other byte.
uint16_t offset_of(int x, int y) { return uint16_t(y * kWidth + x); }

// Single pixels and glyphs take this path, which reads the old byte because combine_256 needs it;
// lines and spans use the Op structs below instead.
void put(uint16_t off, uint8_t color) { poke8(kSeg, off, combine_256(peek8(kSeg, off), color, 0xFF)); }

void put_pixel(int x, int y) { put(offset_of(x, y), screen.foreground()); }
int get_pixel(int x, int y) { return peek8(kSeg, offset_of(x, y)); }
// Both ends are included, so x1 must not exceed x2 and `colors` needs room for x2 - x1 + 1 bytes.
void get_pixel_row(int x1, int x2, int y, uint8_t* colors) {
  read_block(kSeg, offset_of(x1, y), colors, size_t(x2 - x1 + 1));
}

// 8 pixels from x: flags 1 in the foreground colour, 0 in the background
// colour, where the mask is set.
void put_flags(int x, int y, uint8_t flags, uint8_t mask) {
  // With x = -3 both bytes shift left by three: the bit for column 0 becomes bit 7, and the zeros
  // entering the mask keep the last three positions unwritten. The right edge has no such test, so
  // mask bits beyond column 319 must be clear or they land on the next row.
  if (x < 0) {  // a clipped cell reaching past the left edge: only its visible part
    flags = uint8_t(flags << -x), mask = uint8_t(mask << -x), x = 0;
  }
  uint16_t off = offset_of(x, y);
  for (int i = 0; i < 8; i++)
    if (mask & (0x80 >> i)) put(uint16_t(off + i), flags & (0x80 >> i) ? screen.foreground() : screen.background());
}

// The write modes as inner steps, chosen once per line or span.
struct Replace { static uint8_t apply(uint8_t, uint8_t c) { return c; } };
struct Or { static uint8_t apply(uint8_t p, uint8_t c) { return uint8_t(p | c); } };
// Drawing the same colour twice brings the old pixel back: 5 ^ 3 = 6, then 6 ^ 3 = 5.
struct Xor { static uint8_t apply(uint8_t p, uint8_t c) { return uint8_t(p ^ c); } };
struct And { static uint8_t apply(uint8_t p, uint8_t c) { return uint8_t(p & c); } };

// Work is a template over the operation, so each case gets its own loop with apply built in and no
// test per pixel. Any other writeMode value replaces.
template <template <class> class Work, class... Args>
void with_write_mode(Args... args) {
  switch (screen.writeMode) {
    case kWriteOr: return Work<Or>::run(args...);
    case kWriteXor: return Work<Xor>::run(args...);
    case kWriteAnd: return Work<And>::run(args...);
    default: return Work<Replace>::run(args...);
  }
}

// The row lies inside the screen (the callers clip), so it is one run of
// host memory.
template <class Op>
struct Span {
  static void run(int x1, int x2, int y, uint8_t pattern) {
    uint8_t colors[8];
    // The colours are indexed by screen column, not by distance from x1, so spans that meet
    // continue one pattern: x = 10 takes colors[2], chosen by bit 0x20.
    for (int i = 0; i < 8; i++) colors[i] = pattern & (0x80 >> i) ? screen.foreground() : screen.background();
    uint8_t* p = host_ptr(kSeg, offset_of(0, y));
    for (int x = x1; x <= x2; x++) p[x] = Op::apply(p[x], colors[x & 7]);
  }
};

// Pattern bit 7 - (x mod 8) chooses the foreground (1) or background (0).
void draw_span(int x1, int x2, int y, uint8_t pattern) {
  // The swap must precede the clamp. A span wholly off the screen then ends up reversed (330 to
  // 340 becomes 330 to 319) and is dropped, which matters because Span writes through a host
  // pointer without checks.
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0), x2 = std::min(x2, kWidth - 1);
  if (y < 0 || y >= kHeight || x1 > x2) return;
  with_write_mode<Span>(x1, x2, y, pattern);
}

// The offset wraps inside the segment, whatever the screen rectangle says.
template <class Op>
struct LineSink {
  uint8_t* base = host_ptr(kSeg, 0);
  uint16_t off = 0;
  // Read once when the sink is made; each line makes a new sink, so a colour change shows from the
  // next line on.
  uint8_t fg = screen.foreground(), bg = screen.background();
  void start(int x, int y) { off = offset_of(x, y); }
  void step_x(int s) { off = uint16_t(off + s); }
  // A step up from offset 5 gives 5 - 320, which wraps to 65221 and so still indexes within the
  // segment behind `base`.
  void step_y(int s) { off = uint16_t(off + s * kWidth); }
  void plot(bool foreground) { base[off] = Op::apply(base[off], foreground ? fg : bg); }
  void finish() {}
};
template <class Op>
struct Line {
  static void run(int x1, int y1, int x2, int y2) {
    LineSink<Op> sink;
    draw_clipped_line(x1, y1, x2, y2, sink);
  }
};
void draw_line(int x1, int y1, int x2, int y2) { with_write_mode<Line>(x1, y1, x2, y2); }

// Set by glyph_address and read by draw_glyphs, which does not advance them, so the address must
// be set before each run that starts elsewhere.
int glyph_x, glyph_y;
void glyph_address(int x, int y) { glyph_x = x, glyph_y = y; }

void draw_glyphs(const GlyphRun& run) {
  // The bytes are ordered by pixel row, then by character: with a count of 3, row 2 of character 1
  // is byte 7. The masks are one per character and serve all its rows.
  for (int r = 0; r < run.rowCount; r++)
    for (int i = 0; i < run.count; i++) put_flags(glyph_x + 8 * i, glyph_y + r, run.rows[r * run.count + i], run.masks[i]);
}

void scroll_up(int x, int y, int w, int h) {
  int step = screen.fontHeight;
  if (w <= 0 || h <= 0) return;
  // Going downwards reads each source row before it is overwritten. With h = 24 and a font height
  // of 8, rows 0 to 15 take rows 8 to 23, and rows 16 to 23 get the background.
  for (int row = y; row < y + h; row++) {
    if (row + step < y + h) {
      uint8_t line[kWidth];
      read_block(kSeg, offset_of(x, row + step), line, size_t(w));
      write_block(kSeg, offset_of(x, row), line, size_t(w));
    } else {
      fill_block(kSeg, offset_of(x, row), screen.background(), size_t(w));
    }
  }
}

// The visible page fills the segment, so the copy goes where the save
// area finds room.
void save_under(int x1, int y1, int x2, int y2) {
  release_save_slot();
  if (!grow_save_rect(x1, y1, x2, y2)) return;
  // The size comes from save_slot rather than from the arguments, since the rectangle may have
  // grown.
  int width = save_slot.x2 - save_slot.x1 + 1, rows = save_slot.y2 - save_slot.y1 + 1;
  if (!save_area_open(1, uint32_t(width) * rows)) return;
  uint8_t line[kWidth];
  for (int r = 0; r < rows; r++) {
    read_block(kSeg, offset_of(save_slot.x1, save_slot.y1 + r), line, size_t(width));
    // A failed write gives up the whole slot, so a partial picture is not kept.
    if (!save_area_put(0, uint32_t(r * width), line, size_t(width))) return release_save_slot();
  }
}

void restore_under() {
  if (save_slot.store == SaveStore::None) return;
  int width = save_slot.x2 - save_slot.x1 + 1, rows = save_slot.y2 - save_slot.y1 + 1;
  uint8_t line[kWidth];
  // The first row that cannot be fetched ends the copy; the slot is released either way.
  for (int r = 0; r < rows && save_area_get(0, uint32_t(r * width), line, size_t(width)); r++)
    write_block(kSeg, offset_of(save_slot.x1, save_slot.y1 + r), line, size_t(width));
  release_save_slot();
}

void get_image(int x1, int y1, int x2, int y2, FarPtr target) {
  ImageHeader h{uint16_t(x2 - x1 + 1), uint16_t(y2 - y1 + 1), screen.planes};
  write_image_header(target, h);
  uint8_t line[kWidth];
  uint16_t off = uint16_t(far_off(target) + kImageHeaderSize);
  // Rows follow the header without padding, one byte per pixel, and the offset wraps at 16 bits
  // within the target's segment.
  for (int y = y1; y <= y2; y++, off = uint16_t(off + h.width)) {
    read_block(kSeg, offset_of(x1, y), line, h.width);
    write_block(far_seg(target), off, line, h.width);
  }
}

void put_image(FarPtr image, uint16_t length, int x, int y, int combination) {
  ImagePlacement at;
  if (!place_image(image, length, x, y, 8, &at)) return;
  int width = at.x2 - at.x1 + 1;
  uint8_t line[kWidth], under[kWidth];
  for (int row = at.y1; row <= at.y2; row++) {
    // The skips step over the clipped part of the image: with row_bytes 20, skip_y 2 and skip_x 5,
    // the first visible row starts 45 bytes after the header.
    uint32_t from = kImageHeaderSize + uint32_t(at.skip_y + row - at.y1) * at.row_bytes + uint32_t(at.skip_x);
    read_block(far_seg(image), uint16_t(far_off(image) + from), line, size_t(width));
    read_block(kSeg, offset_of(at.x1, row), under, size_t(width));
    for (int i = 0; i < width; i++) under[i] = combine_image(under[i], line[i], 0xFF, combination);
    write_block(kSeg, offset_of(at.x1, row), under, size_t(width));
  }
}

uint32_t image_size(int x1, int y1, int x2, int y2) { return uint32_t(x2 - x1) * uint32_t(y2 - y1); }

// Drawing here writes straight to memory, so there is nothing to prepare or put back around it.
void nothing() {}

}  // namespace

// DrawSpan clips for itself, while PutPixel, GetPixel and GetImage use their coordinates as given.
const DriverOps kVga256Driver = {
    .InitMode = planar_set_up,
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

}  // namespace qel
