// A shared library opened when first wanted (dlopen) rather than linked,
// and its functions taken by name.  The handle stays open for the rest of
// the process.
#pragma once

#include <string>

namespace qel {

class SharedLibrary {
 public:
  explicit SharedLibrary(const char* file);
  bool is_open() const { return handle_ != nullptr; }
  // The function `name`, into slot; false, with the reason kept, when the
  // library is not open or lacks it.
  template <typename F>
  bool take(F*& slot, const char* name) {
    slot = reinterpret_cast<F*>(symbol(name));
    return slot != nullptr;
  }
  const std::string& error() const { return error_; }

 private:
  void* symbol(const char* name);
  const char* file_;
  void* handle_;
  std::string error_;
};

}  // namespace qel
