// libpng, opened when the first screenshot is written rather than linked:
// most runs write none, and do not pay for loading it and zlib.
#pragma once

#include <png.h>

namespace qel {

#define QEL_PNG_FUNCTIONS(X)                                                                        \
  X(create_write_struct) X(create_info_struct) X(destroy_write_struct) X(set_longjmp_fn) X(init_io) \
  X(set_IHDR) X(set_pHYs) X(write_info) X(write_row) X(write_end)

// The functions of libpng the screenshots use, by their names:
// library->png_write_row(...) calls png_write_row.
struct PngLibrary {
#define QEL_PNG_MEMBER(name) decltype(&::png_##name) png_##name;
  QEL_PNG_FUNCTIONS(QEL_PNG_MEMBER)
#undef QEL_PNG_MEMBER
};

// The library, opened on the first call; nullptr when it cannot be opened
// or lacks one of the functions.
const PngLibrary* png_library();

}  // namespace qel
