// Bit images: a rectangle of the screen copied into a string, drawn back
// anywhere combined with the screen.  The string is
//
//   +0  W: width field       +2  H: pixel rows       +4  P: planes
//   +6  the rows, in the layout of the driver family it was taken in
//
// One bit a pixel (planar, Hercules, CGA 2-colour, modes 0Fh and 11h):
// W + 1 columns, (W div 8) + 1 bytes a row, plane P - 1 first, H rows a
// plane.  Two bits a pixel (CGA 4-colour): W + 1 columns, (2W div 8) + 1
// bytes a row.  A byte a pixel (mode 13h): W columns of W bytes.  The
// first pixel is in the high bits of a row's first byte; bits after the
// last pixel are 0.  Sizes are counted in 32 bits, so no header can make
// a short string look like a long image.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace qel {

struct ImageHeader {
  uint16_t width, height, planes;
};
constexpr uint16_t kImageHeaderSize = 6;

// Bytes of one row of one plane in a family of `bits` bits a pixel.
inline uint32_t image_row_bytes(int bits, uint32_t width) { return bits == 8 ? width : bits * width / 8 + 1; }

// Image combinations (DrawImageMode's (m - 1) AND 3).
constexpr int kImageReplace = 0, kImageOr = 1, kImageXor = 2, kImageAnd = 3;
// Screen bits p combined with image bits d where mask m is set.
inline uint8_t combine_image(uint8_t p, uint8_t d, uint8_t m, int combination) {
  switch (combination) {
    case kImageOr: return uint8_t(p | (d & m));
    case kImageXor: return uint8_t(p ^ (d & m));
    case kImageAnd: return uint8_t(p & (d | ~m));
    default: return uint8_t((p & ~m) | (d & m));
  }
}

// Where an image lands: the part of the screen it covers inside the clip
// rectangle, and the image column and row shown at its top-left corner.
struct ImagePlacement {
  ImageHeader header;
  int planes;          // of data: P in the one-bit family, else 1
  uint32_t row_bytes;
  int x1, y1, x2, y2;  // inclusive, on the screen
  int skip_x, skip_y;
};
// False (nothing to draw) when the string is shorter than a header, its
// length is not the one its header demands in this family, or nothing of
// it lies inside the clip rectangle.
bool place_image(FarPtr image, uint16_t length, int x, int y, int bits, ImagePlacement* at);

void write_image_header(FarPtr target, const ImageHeader& h);

// The rectangle an image is taken from: the low 16 bits of the corners with
// the origin added, corners in order, clipped to the screen; false when
// nothing of it lies on a graphics screen.
struct ImageArea {
  int x1, y1, x2, y2;
};
bool image_area(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ImageArea* a);
// Header and data bytes of the image of an area on the screen.
uint32_t image_length(const ImageArea& a);

// The bit families keep a row as a string of bits, bit 7 of byte 0 first.
// Copies `count` bits of `src` from bit `from` to `dst` from its bit 0,
// clearing the rest of `dst_bytes` bytes.
void take_bits(const uint8_t* src, uint32_t from, uint32_t count, uint8_t* dst, uint32_t dst_bytes);
// The same bits shifted to start at bit `to` (0 to 7) of `dst`, with a mask
// per byte of the bits that belong to them; fills (to + count + 7) / 8 bytes.
void place_bits(const uint8_t* src, uint32_t from, uint32_t count, int to, uint8_t* dst, uint8_t* masks);

// The image operations of the bit families, over a driver's access to the
// bytes of a pixel row of one plane.
struct BitRowAccess {
  int bits;    // a pixel: 1 or 2
  int planes;  // of the mode
  uint8_t (*read)(int plane, int y, int byte);
  // Combines `data` into the byte where `mask` is set.
  void (*write)(int plane, int y, int byte, uint8_t data, uint8_t mask, int combination);
};
void get_bit_image(const BitRowAccess& a, int x1, int y1, int x2, int y2, FarPtr target);
void put_bit_image(const BitRowAccess& a, FarPtr image, uint16_t length, int x, int y, int combination);
// x2 and y2 one past the rectangle.
uint32_t bit_image_size(const BitRowAccess& a, int x1, int y1, int x2, int y2);

}  // namespace qel
