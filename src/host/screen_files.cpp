#include "host/screen_files.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/cp437.h"
#include "pc/video_output.h"

namespace qel {

std::string screen_text() {
  TextScreen t = read_text_screen();
  std::string out;
  for (int row = 0; row < t.rows; row++) {
    int end = t.columns;
    const uint8_t* line = &t.chars[size_t(row * t.columns)];
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == 0)) end--;
    for (int col = 0; col < end; col++) append_utf8(out, cp437_to_unicode(line[col]));
    out += '\n';
  }
  return out;
}

bool write_screenshot(const std::string& path) {
  FrameImage frame = render_frame();
  std::vector<uint8_t> rgb(frame.pixels.size() * 3);
  for (size_t i = 0; i < frame.pixels.size(); i++) {
    rgb[3 * i] = uint8_t(frame.pixels[i] >> 16);
    rgb[3 * i + 1] = uint8_t(frame.pixels[i] >> 8);
    rgb[3 * i + 2] = uint8_t(frame.pixels[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(frame.width);
  image.height = png_uint_32(frame.height);
  image.format = PNG_FORMAT_RGB;
  bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

void write_screen_files() {
  if (const char* path = std::getenv("QEL_SCREEN_TEXT"); path && *path) {
    if (FILE* f = std::fopen(path, "wb")) {
      std::string text = screen_text();
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    } else {
      std::fprintf(stderr, "qelrun: cannot write the screen text to %s\n", path);
    }
  }
  if (const char* path = std::getenv("QEL_SCREENSHOT"); path && *path) {
    if (!write_screenshot(path)) std::fprintf(stderr, "qelrun: cannot write the screenshot %s\n", path);
  }
}

}  // namespace qel
