// The console of the stand-in DOS (CON, standard output and standard
// error): characters go to the screen through the video BIOS's teletype,
// and the host hears of them, as it hears of the run time's own screen
// output (the headless back-end echoes them).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

void console_write(const uint8_t* chars, size_t count);

using ConsoleListener = void (*)(const uint8_t* chars, size_t count);
void set_console_listener(ConsoleListener listener);

}  // namespace qel
