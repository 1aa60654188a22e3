#include "host/png_library.h"

#include <dlfcn.h>

namespace qel {

namespace {
PngLibrary library;

bool open_library() {
  void* handle = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
#define QEL_PNG_LOAD(name)                                                                      \
  library.png_##name = reinterpret_cast<decltype(library.png_##name)>(dlsym(handle, "png_" #name)); \
  if (!library.png_##name) return false;
  QEL_PNG_FUNCTIONS(QEL_PNG_LOAD)
#undef QEL_PNG_LOAD
  return true;  // (the handle stays open for the rest of the process)
}
}  // namespace

const PngLibrary* png_library() {
  static const bool opened = open_library();
  return opened ? &library : nullptr;
}

}  // namespace qel
