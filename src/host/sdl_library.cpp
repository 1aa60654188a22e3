/*
 * Fills one static table of SDL2 function pointers, stopping at the first name that fails, and
 * keeps the outcome for later calls. The error text is set by the first sdl_library call and is
 * empty before it.
 */
#if QEL_HAVE_SDL2
#include "host/sdl_library.h"

#include <string>

#include "pc/shared_library.h"

namespace qel {

namespace {
SdlLibrary library;
std::string error;

bool open_library() {
  static SharedLibrary sdl("libSDL2-2.0.so.0");
#define QEL_SDL_LOAD(name) && sdl.take(library.name, "SDL_" #name)
  bool complete = sdl.is_open() QEL_SDL_FUNCTIONS(QEL_SDL_LOAD);
#undef QEL_SDL_LOAD
  error = sdl.error();
  return complete;
}
}  // namespace

const SdlLibrary* sdl_library() {
  static const bool opened = open_library();
  return opened ? &library : nullptr;
}

const char* sdl_library_error() { return error.c_str(); }

}  // namespace qel

#endif  // QEL_HAVE_SDL2
