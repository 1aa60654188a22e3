/*
 * Fills one shared table of libx86emu function pointers and hands it out only when complete; a
 * failed attempt is not repeated.
 */
#include "pc/x86emu_library.h"

#include <string>

#include "pc/shared_library.h"

namespace qel {

namespace {
X86emuLibrary library;
std::string error;

bool open_library() {
  static SharedLibrary x86emu("libx86emu.so.3");
#define QEL_X86EMU_LOAD(name) && x86emu.take(library.x86emu_##name, "x86emu_" #name)
  // The && chain skips the remaining functions after the first failure.
  bool complete = x86emu.is_open() QEL_X86EMU_FUNCTIONS(QEL_X86EMU_LOAD);
#undef QEL_X86EMU_LOAD
  error = x86emu.error();
  return complete;
}
}  // namespace

const X86emuLibrary* x86emu_library() {
  static const bool opened = open_library();
  return opened ? &library : nullptr;
}

const char* x86emu_library_error() { return error.c_str(); }

}  // namespace qel
