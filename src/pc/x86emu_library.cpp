#include "pc/x86emu_library.h"

#include <dlfcn.h>

#include <string>

namespace qel {

namespace {
constexpr const char* kLibraryName = "libx86emu.so.3";
X86emuLibrary library;
std::string error;

bool open_library() {
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : std::string(kLibraryName) + " cannot be opened";
    return false;
  }
#define QEL_X86EMU_LOAD(name)                                                           \
  library.x86emu_##name =                                                               \
      reinterpret_cast<decltype(library.x86emu_##name)>(dlsym(handle, "x86emu_" #name)); \
  if (!library.x86emu_##name) {                                                         \
    error = std::string(kLibraryName) + " has no x86emu_" #name;                        \
    return false;                                                                       \
  }
  QEL_X86EMU_FUNCTIONS(QEL_X86EMU_LOAD)
#undef QEL_X86EMU_LOAD
  return true;  // (the handle stays open for the rest of the process)
}
}  // namespace

const X86emuLibrary* x86emu_library() {
  static const bool opened = open_library();
  return opened ? &library : nullptr;
}

const char* x86emu_library_error() { return error.c_str(); }

}  // namespace qel
