// Bit images of any size, taken and drawn through the driver's GetImage and
// PutImage a band of rows at a time.  The item store keeps rectangles as
// large as the whole screen (155,526 bytes in 640 x 480 with 16 colours),
// more than a string or a segment holds; each band passes through a scratch
// area of the data segment, so no conventional memory is needed either.
// The bytes are exactly those of one image of the whole rectangle: header,
// then the rows of each plane of data in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qel {

// The image GetImage would make of the rectangle (on the screen, corners in
// order): 6 + ImageSize bytes.  The pointer is taken off first.
std::vector<uint8_t> take_image(int x1, int y1, int x2, int y2);

// Reads n bytes of an image from offset `at`.
using ImageReader = std::function<void(uint32_t at, uint8_t* bytes, size_t n)>;
// Draws the image of `length` bytes at (x, y) as PutImage draws it: nothing
// when its length is not the one its header demands in the current mode,
// nor when one of its rows alone is longer than a band (wider than any
// screen).  The pointer is taken off first.
void draw_image(uint32_t length, const ImageReader& read, int x, int y, int combination);

}  // namespace qel
