// libx86emu, opened when machine code first runs rather than linked: most
// runs never run any, and do not pay for loading the library.
#pragma once

#include <x86emu.h>

// The library's header defines short type names as macros.
#undef u8
#undef u16
#undef u32
#undef u64
#undef s8
#undef s16
#undef s32
#undef s64

namespace qel {

#define QEL_X86EMU_FUNCTIONS(X) \
  X(new) X(reset) X(run) X(stop) X(set_memio_handler) X(set_intr_handler) X(set_code_handler) X(set_seg_register)

// The functions of libx86emu the processor uses, by their names:
// library->x86emu_run(...) calls x86emu_run.
struct X86emuLibrary {
#define QEL_X86EMU_MEMBER(name) decltype(&::x86emu_##name) x86emu_##name;
  QEL_X86EMU_FUNCTIONS(QEL_X86EMU_MEMBER)
#undef QEL_X86EMU_MEMBER
};

// The library, opened on the first call; nullptr when it cannot be opened
// or lacks one of the functions (x86emu_library_error says why).
const X86emuLibrary* x86emu_library();
const char* x86emu_library_error();

}  // namespace qel
