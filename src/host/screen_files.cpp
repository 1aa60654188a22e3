/*
 * Renders the emulated screen as UTF-8 text or as a PNG image and decides when the files named by
 * QEL_SCREEN_TEXT and QEL_SCREENSHOT get written. Text cells pass through the code page 437 table,
 * while a picture goes row by row from render_frame to libpng. Two flags shared by the last three
 * functions keep the end of the run from overwriting what a snapshot or a closing window wrote.
 */
#include "host/screen_files.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/png_library.h"
#include "pc/cp437.h"
#include "pc/video_output.h"

namespace qel {

std::string screen_text() {
  TextScreen t = read_text_screen();
  std::string out;
  for (int row = 0; row < t.rows; row++) {
    // Trailing cells of code 32 or 0 are cut, but those inside the line stay: A, 0, B, 32 keeps
    // three cells. A blank row still gives a newline.
    int end = t.columns;
    const uint8_t* line = &t.chars[size_t(row * t.columns)];
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == 0)) end--;
    for (int col = 0; col < end; col++) append_utf8(out, cp437_to_unicode(line[col]));
    out += '\n';
  }
  return out;
}

void pixel_aspect(int width, int height, uint32_t* x_per_unit, uint32_t* y_per_unit) {
  // The picture fills a 4:3 screen: a pixel is (4 / width) by (3 / height),
  // so there are 3 x width pixels a unit across for every 4 x height down.
  uint32_t x = uint32_t(3 * width), y = uint32_t(4 * height);
  // Euclid's algorithm leaves the greatest common divisor in a: 320 x 200 gives 960 and 800,
  // divisor 160, hence 6 and 5.
  uint32_t a = x, b = y;
  while (b) {
    uint32_t t = a % b;
    a = b;
    b = t;
  }
  *x_per_unit = a ? x / a : 1;
  *y_per_unit = a ? y / a : 1;
}

namespace {

// libpng reports a failure by a long jump back here; nothing with a
// destructor lives in this frame.
bool write_png(const PngLibrary& lib, png_structp png, png_infop info, FILE* f, const FrameImage& frame,
               uint8_t* row) {
  // Has to precede the calls below, since a failure in one of them lands here with a nonzero
  // value. The caller owns the row buffer, the libpng structs and the file, and releases them
  // either way.
  if (setjmp(*lib.png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) return false;  // png_jmpbuf
  lib.png_init_io(png, f);
  lib.png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  uint32_t x_per_unit, y_per_unit;
  pixel_aspect(frame.width, frame.height, &x_per_unit, &y_per_unit);
  lib.png_set_pHYs(png, info, x_per_unit, y_per_unit, PNG_RESOLUTION_UNKNOWN);
  lib.png_write_info(png, info);
  for (int y = 0; y < frame.height; y++) {
    const uint32_t* p = &frame.pixels[size_t(y) * size_t(frame.width)];
    for (int x = 0; x < frame.width; x++) {
      // A pixel of 0xAA5500 becomes the bytes AA, 55, 00.
      row[3 * size_t(x)] = uint8_t(p[x] >> 16);
      row[3 * size_t(x) + 1] = uint8_t(p[x] >> 8);
      row[3 * size_t(x) + 2] = uint8_t(p[x]);
    }
    lib.png_write_row(png, row);
  }
  lib.png_write_end(png, info);
  return true;
}

}  // namespace

bool write_screenshot(const std::string& path) {
  const PngLibrary* lib = png_library();
  if (!lib) return false;
  FrameImage frame = render_frame();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = lib->png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? lib->png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(size_t(frame.width) * 3);
  bool ok = png && info && write_png(*lib, png, info, f, frame, row.data());
  lib->png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose comes first so that the file is closed even when ok is false; its failure counts too,
  // as buffered bytes may be written only then.
  return std::fclose(f) == 0 && ok;
}

std::string next_screenshot_name(const std::string& program) {
  size_t slash = program.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? "" : program.substr(0, slash + 1);
  std::string stem = slash == std::string::npos ? program : program.substr(slash + 1);
  // A leading dot starts no extension: GAME.QEL becomes GAME, but .rc stays .rc.
  if (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  if (stem.empty()) stem = "screen";
  for (int n = 1;; n++) {
    std::string name = dir + stem + "-" + std::to_string(n) + ".png";
    if (FILE* f = std::fopen(name.c_str(), "rb")) std::fclose(f);
    else return name;
  }
}

namespace {
bool snapshot_taken, written_at_close;

void write_files() {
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
}  // namespace

void write_screen_files() {
  if (!snapshot_taken && !written_at_close) write_files();
  // A close thus skips just one end-of-run write, while snapshot_taken stays set.
  written_at_close = false;
}

void take_screen_snapshot() {
  // Neither flag is checked, so a later snapshot replaces an earlier one.
  write_files();
  snapshot_taken = true;
}

void write_screen_files_at_close() {
  if (!written_at_close && !snapshot_taken) write_files();
  written_at_close = true;
}

}  // namespace qel
