// The module list: one 32-byte record per module record of the program
// file, in emulated memory; the first is fixed in the data segment and is
// the main program, further ones come from DOS.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace qel {

constexpr int kModuleRecordSize = 32;
// The records' links are bytes a program can overwrite: a walk along them
// goes through at most as many records as the memory holds, so that a
// cycle cannot make it go on for ever.
constexpr int kMaxModules = 0x10000;

struct Module {
  FarPtr at;  // address of the record; 0 for "no module"

  explicit operator bool() const { return at != 0; }
  Module next() const { return Module{peek32(field(0))}; }
  Module previous() const { return Module{peek32(field(4))}; }
  uint16_t code_seg() const { return far_seg(peek32(field(8))); }
  uint16_t code_length() const { return peek16(field(12)); }
  uint16_t statements_seg() const { return far_seg(peek32(field(14))); }
  uint16_t statement_count() const { return peek16(field(18)); }

  void set_next(Module m) const { poke32(field(0), m.at); }
  void set_previous(Module m) const { poke32(field(4), m.at); }
  void set_code(uint16_t seg, uint16_t length) const {
    poke32(field(8), far_ptr(seg, 0));
    poke16(field(12), length);
  }
  void set_statements(uint16_t seg, uint16_t count) const {
    poke32(field(14), far_ptr(seg, 0));
    poke16(field(18), count);
  }

 private:
  FarPtr field(uint16_t offset) const { return at + offset; }
};

Module first_module();
// The module whose code block is seg, or a null module.
Module module_of_code(uint16_t seg);
// Its number in the list, 1 for the main program; 0 for no module.
int module_number(uint16_t seg);

}  // namespace qel
