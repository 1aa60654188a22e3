/*
 * Fills one static table of libpng function pointers, stopping at the first name that fails, and
 * keeps the outcome for later calls.
 */
#include "host/png_library.h"

#include "pc/shared_library.h"

namespace qel {

namespace {
PngLibrary library;

bool open_library() {
  static SharedLibrary png("libpng16.so.16");
#define QEL_PNG_LOAD(name) && png.take(library.png_##name, "png_" #name)
  return png.is_open() QEL_PNG_FUNCTIONS(QEL_PNG_LOAD);
#undef QEL_PNG_LOAD
}
}  // namespace

const PngLibrary* png_library() {
  static const bool opened = open_library();
  return opened ? &library : nullptr;
}

}  // namespace qel
