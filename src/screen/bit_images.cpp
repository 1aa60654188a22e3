// What the bit-image operations of the drivers share: the header and the
// length rule, clipping, and the rows of the bit families shifted into
// place a byte at a time.
#include "screen/bit_images.h"

#include <algorithm>
#include <vector>

#include "screen/screen_state.h"

namespace qel {

namespace {

// n bits (1 to 8) from bit `bit` of src, in the high bits of the result.
uint8_t bits_at(const uint8_t* src, uint32_t bit, uint32_t n) {
  int shift = int(bit & 7);
  uint8_t v = uint8_t(src[bit >> 3] << shift);
  // The second byte is touched only when the bits cross into it, so a read ending on a row's last
  // byte stays inside the buffer. With bit 6 and n 4, two bits come from each byte.
  if (shift && n > uint32_t(8 - shift)) v = uint8_t(v | src[(bit >> 3) + 1] >> (8 - shift));
  return uint8_t(v & (0xFF << (8 - n)));
}

}  // namespace

bool place_image(FarPtr image, uint16_t length, int x, int y, int bits, ImagePlacement* at) {
  if (length < kImageHeaderSize) return false;
  uint16_t seg = far_seg(image), off = far_off(image);
  ImageHeader h{peek16(seg, off), peek16(seg, uint16_t(off + 2)), peek16(seg, uint16_t(off + 4))};
  int planes = bits == 1 ? h.planes : 1;
  uint32_t row = image_row_bytes(bits, h.width);
  // With one bit a pixel, W 9, H 2 and P 1 make rows of 9 / 8 + 1 = 2 bytes and a length of 6 + 2
  // * 2 = 10. The 64-bit product cannot overflow, whatever the header holds.
  if (kImageHeaderSize + uint64_t(row) * h.height * uint64_t(planes) != length) return false;
  // The bit families cover W + 1 columns, the byte family W.
  int64_t x1 = x, y1 = y, x2 = int64_t(x) + h.width - (bits == 8 ? 1 : 0), y2 = int64_t(y) + h.height - 1;
  const Rect& clip = screen.clipRect;
  int64_t cx1 = std::max<int64_t>(x1, clip.x1), cy1 = std::max<int64_t>(y1, clip.y1);
  int64_t cx2 = std::min<int64_t>(x2, clip.x2), cy2 = std::min<int64_t>(y2, clip.y2);
  // A height of 0 can pass the length test; it makes y2 = y - 1 and ends here.
  if (cx1 > cx2 || cy1 > cy2) return false;
  *at = ImagePlacement{h, planes, row, int(cx1), int(cy1), int(cx2), int(cy2), int(cx1 - x1), int(cy1 - y1)};
  return true;
}

void write_image_header(FarPtr target, const ImageHeader& h) {
  uint16_t seg = far_seg(target), off = far_off(target);
  poke16(seg, off, h.width);
  poke16(seg, uint16_t(off + 2), h.height);
  poke16(seg, uint16_t(off + 4), h.planes);
}

bool image_area(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ImageArea* a) {
  int ax = int16_t(x1) + screen.originX, ay = int16_t(y1) + screen.originY;
  int bx = int16_t(x2) + screen.originX, by = int16_t(y2) + screen.originY;
  const Rect& s = screen.screenRect;
  *a = ImageArea{std::max(std::min(ax, bx), int(s.x1)), std::max(std::min(ay, by), int(s.y1)),
                 std::min(std::max(ax, bx), int(s.x2)), std::min(std::max(ay, by), int(s.y2))};
  // The area is written even when the result is false, so a caller must test the result before
  // using it.
  return !screen.textMode && a->x1 <= a->x2 && a->y1 <= a->y2;
}

uint32_t image_length(const ImageArea& a) {
  return kImageHeaderSize + screen.driver.ImageSize(a.x1, a.y1, a.x2 + 1, a.y2 + 1);
}

void take_bits(const uint8_t* src, uint32_t from, uint32_t count, uint8_t* dst, uint32_t dst_bytes) {
  for (uint32_t i = 0; i < dst_bytes; i++) {
    uint32_t done = 8 * i;
    // For count 10 and dst_bytes 3 the bytes receive 8 bits, 2 bits and 0; src is not read beyond
    // the byte that holds the last wanted bit.
    dst[i] = done < count ? bits_at(src, from + done, std::min<uint32_t>(8, count - done)) : 0;
  }
}

void place_bits(const uint8_t* src, uint32_t from, uint32_t count, int to, uint8_t* dst, uint8_t* masks) {
  uint32_t end = uint32_t(to) + count, n = (end + 7) / 8;
  for (uint32_t j = 0; j < n; j++) {
    // Each target byte takes the overlap of its own 8 bits with to..end. With to 3 and count 10,
    // byte 0 gets 5 bits under mask 0x1F and byte 1 the next 5 under 0xF8.
    uint32_t lo = std::max<uint32_t>(8 * j, uint32_t(to)), hi = std::min<uint32_t>(8 * j + 8, end);
    uint32_t k = hi - lo, shift = lo - 8 * j;
    dst[j] = uint8_t(bits_at(src, from + lo - uint32_t(to), k) >> shift);
    masks[j] = uint8_t((0xFF << (8 - k) & 0xFF) >> shift);
  }
}

void get_bit_image(const BitRowAccess& a, int x1, int y1, int x2, int y2, FarPtr target) {
  ImageHeader h{uint16_t(x2 - x1 + 1), uint16_t(y2 - y1 + 1), uint16_t(a.planes)};
  write_image_header(target, h);
  uint32_t row_bytes = image_row_bytes(a.bits, h.width);
  // W + 1 columns: the one right of the rectangle too, from wherever the
  // layout puts it (still inside video memory).
  uint32_t first = uint32_t(x1) * a.bits, count = (uint32_t(h.width) + 1) * a.bits;
  // At one bit a pixel, x1 5 and W 8 need bits 5 to 13, so 2 screen bytes.
  int first_byte = int(first >> 3), bytes = int(((first + count - 1) >> 3) - (first >> 3) + 1);
  std::vector<uint8_t> screen_row(static_cast<size_t>(bytes)), row(row_bytes);
  uint16_t seg = far_seg(target), off = uint16_t(far_off(target) + kImageHeaderSize);
  // off runs on through the planes without a reset, so the order of these loops is the layout of
  // the string.
  for (int p = a.planes - 1; p >= 0; p--)
    for (int y = y1; y <= y2; y++, off = uint16_t(off + row_bytes)) {
      for (int b = 0; b < bytes; b++) screen_row[size_t(b)] = a.read(p, y, first_byte + b);
      take_bits(screen_row.data(), first & 7, count, row.data(), row_bytes);
      write_block(seg, off, row.data(), row_bytes);
    }
}

void put_bit_image(const BitRowAccess& a, FarPtr image, uint16_t length, int x, int y, int combination) {
  ImagePlacement at;
  if (!place_image(image, length, x, y, a.bits, &at)) return;
  uint32_t first = uint32_t(at.x1) * a.bits, count = uint32_t(at.x2 - at.x1 + 1) * a.bits;
  int to = int(first & 7), first_byte = int(first >> 3), bytes = int((uint32_t(to) + count + 7) / 8);
  std::vector<uint8_t> row(at.row_bytes), data(static_cast<size_t>(bytes)), masks(static_cast<size_t>(bytes));
  uint32_t plane_size = at.row_bytes * at.header.height;
  // plane_start is computed from p, so skipping a plane does not shift the others. Screen planes
  // the image lacks are left untouched.
  for (int p = at.planes - 1; p >= 0; p--) {
    if (p >= a.planes) continue;  // a plane the mode does not have
    uint32_t plane_start = kImageHeaderSize + uint32_t(at.planes - 1 - p) * plane_size;
    for (int y = at.y1; y <= at.y2; y++) {
      uint32_t at_row = plane_start + uint32_t(at.skip_y + y - at.y1) * at.row_bytes;
      read_block(far_seg(image), uint16_t(far_off(image) + at_row), row.data(), at.row_bytes);
      // Columns cut off by the clip rectangle are skipped in the source; the masks keep
      // neighbouring pixels in the first and last bytes out of the combination.
      place_bits(row.data(), uint32_t(at.skip_x) * a.bits, count, to, data.data(), masks.data());
      for (int b = 0; b < bytes; b++) a.write(p, y, first_byte + b, data[size_t(b)], masks[size_t(b)], combination);
    }
  }
}

// x2 - x1 is W itself here, so the row formula agrees with image_row_bytes: W 9, H 2, one plane
// and one bit give (9 / 8 + 1) * 2 = 4.
uint32_t bit_image_size(const BitRowAccess& a, int x1, int y1, int x2, int y2) {
  return (uint32_t(a.bits) * uint32_t(x2 - x1) / 8 + 1) * uint32_t(y2 - y1) * uint32_t(a.planes);
}

}  // namespace qel
