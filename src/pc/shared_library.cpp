/*
 * Opens a library with dlopen and looks up its symbols by name, keeping the reason for a failure
 * as text for the caller to show.
 */
#include "pc/shared_library.h"

#include <dlfcn.h>

namespace qel {

SharedLibrary::SharedLibrary(const char* file) : file_(file), handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_) return;
  const char* why = dlerror();
  error_ = why ? why : std::string(file) + " cannot be opened";
}

void* SharedLibrary::symbol(const char* name) {
  if (!handle_) return nullptr;
  void* f = dlsym(handle_, name);
  if (!f) error_ = std::string(file_) + " has no " + name;
  return f;
}

}  // namespace qel
