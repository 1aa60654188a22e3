#if QEL_HAVE_SDL2
#include "host/sdl_library.h"

#include <dlfcn.h>

#include <string>

namespace qel {

namespace {
SdlLibrary library;
std::string error;

bool open_library() {
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : "libSDL2-2.0.so.0 cannot be opened";
    return false;
  }
#define QEL_SDL_LOAD(name)                                                            \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "SDL_" #name)); \
  if (!library.name) {                                                                \
    error = "SDL2 has no SDL_" #name;                                                 \
    return false;                                                                     \
  }
  QEL_SDL_FUNCTIONS(QEL_SDL_LOAD)
#undef QEL_SDL_LOAD
  return true;  // (the handle stays open for the rest of the process)
}
}  // namespace

const SdlLibrary* sdl_library() {
  static const bool opened = open_library();
  return opened ? &library : nullptr;
}

const char* sdl_library_error() { return error.c_str(); }

}  // namespace qel

#endif  // QEL_HAVE_SDL2
