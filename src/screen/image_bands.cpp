/*
 * Copies rectangles between the screen and byte images in bands, each a run of whole rows that
 * fits the scratch area. A band is a small image in its own right, with its own header and height,
 * so the driver handles it like any other. In a band the planes lie h rows apart, in the whole
 * image the full height apart, so both functions copy plane by plane and compute two offsets for
 * each. The current driver decides how many planes are counted.
 */
#include "screen/image_bands.h"

#include <algorithm>

#include "machine/data_segment.h"
#include "machine/errors.h"
#include "screen/bit_images.h"
#include "screen/drivers.h"
#include "screen/pointer.h"
#include "screen/screen_state.h"

namespace qel {

namespace {

constexpr FarPtr kBand = far_ptr(kDataSeg, kDsImageBand);
constexpr uint32_t kBandData = kImageBandSize - kImageHeaderSize;

// Only the planar driver's images hold P planes of data one after another;
// the others hold their rows once, whatever their header's P says.
uint32_t data_planes(uint16_t planes) { return screen.driver.GetImage == kPlanarDriver.GetImage ? planes : 1; }

uint16_t word_at(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }

void encode_image_header(const ImageHeader& h, uint8_t* out) {
  const uint16_t words[3] = {h.width, h.height, h.planes};
  for (int i = 0; i < 3; i++) out[2 * i] = uint8_t(words[i]), out[2 * i + 1] = uint8_t(words[i] >> 8);
}

}  // namespace

std::vector<uint8_t> take_image(int x1, int y1, int x2, int y2) {
  HidePointer();
  uint32_t row = screen.driver.ImageSize(x1, y1, x2 + 1, y1 + 1);  // one row of every plane
  if (row > kBandData) raise(kErrOutOfMemory);                     // no mode comes near it
  // With a row size of 0 the band takes the full height, which avoids dividing by zero and ends
  // the loop after one round.
  uint32_t height = uint32_t(y2 - y1 + 1), band_rows = row ? kBandData / row : height;
  std::vector<uint8_t> image(kImageHeaderSize + size_t(row) * height);
  ImageHeader head{};
  for (uint32_t r = 0; r < height; r += band_rows) {
    uint32_t h = std::min(band_rows, height - r);
    screen.driver.GetImage(x1, y1 + int(r), x2, y1 + int(r + h - 1), kBand);
    head = ImageHeader{peek16(kDataSeg, kDsImageBand), 0, peek16(kDataSeg, kDsImageBand + 4)};
    uint32_t planes = data_planes(head.planes), plane_row = row / planes;
    // With 4 planes, 100 rows, 40 rows a band and 10 bytes a plane row, plane 1 of the second band
    // (r = 40) goes from band offset 400 to image offset (100 + 40) * 10 = 1400, both past the
    // header.
    for (uint32_t q = 0; q < planes; q++)
      read_block(kDataSeg, uint16_t(kDsImageBand + kImageHeaderSize + q * h * plane_row),
                 &image[kImageHeaderSize + (size_t(q) * height + r) * plane_row], size_t(h) * plane_row);
  }
  // The header read from a band knows only that band's rows, so the full height goes in last.
  head.height = uint16_t(height);
  encode_image_header(head, image.data());
  return image;
}

void draw_image(uint32_t length, const ImageReader& read, int x, int y, int combination) {
  HidePointer();
  if (length < kImageHeaderSize) return;
  uint8_t band[kImageBandSize];
  read(0, band, kImageHeaderSize);
  ImageHeader head{word_at(band), word_at(band + 2), word_at(band + 4)};
  // The rows of one plane of data, as the length divides among them; the
  // driver checks every band against its own layout.
  uint64_t data = length - kImageHeaderSize, planes = data_planes(head.planes), height = head.height;
  // The zero tests come first because the remainder divides by both values.
  if (planes == 0 || height == 0 || data % (planes * height)) return;
  uint32_t plane_row = uint32_t(data / (planes * height));
  if (plane_row == 0 || plane_row * planes > kBandData) return;
  uint32_t band_rows = uint32_t(kBandData / (plane_row * planes));
  const Rect& clip = screen.clipRect;
  for (uint32_t r = 0; r < height; r += band_rows) {
    uint32_t h = std::min<uint32_t>(band_rows, uint32_t(height - r));
    int64_t top = int64_t(y) + r;
    // A band wholly above or below the clip rectangle is passed over before its bytes are read;
    // one partly inside goes to the driver whole.
    if (top > clip.y2 || top + h - 1 < clip.y1) continue;
    encode_image_header(ImageHeader{head.width, uint16_t(h), head.planes}, band);
    for (uint32_t q = 0; q < planes; q++)
      read(uint32_t(kImageHeaderSize + (q * height + r) * plane_row), band + kImageHeaderSize + q * h * plane_row,
           size_t(h) * plane_row);
    uint32_t n = uint32_t(kImageHeaderSize + planes * h * plane_row);
    write_block(kDataSeg, kDsImageBand, band, n);
    screen.driver.PutImage(kBand, uint16_t(n), x, int(top), combination);
  }
}

}  // namespace qel
