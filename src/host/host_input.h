// Everything the host hands the stand-in PC as input: the keys of the
// back-end in use and of the input script, the modifier keys held, the
// mouse, and the request to end the run when the window is closed.  Keys
// wait in a queue of their own and reach the BIOS key buffer one at a
// time, when the buffer is empty and the program asks for a key.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// Loads QEL_INPUT (a script replaces standard input in the headless
// back-end); false, with a message, when the script cannot be read.
bool host_input_init(std::string* error);
bool input_script_active();

// A key from the host keyboard, a paste or the terminal.
void host_key(uint16_t key);
// Modifier keys held on the host (KeyMods bits) and the lock keys' states.
void host_shift_state(uint8_t mods, bool caps_lock, bool num_lock);
// Ctrl-Break on the host keyboard.
void host_break();

// The window was closed: the run ends at the next statement, or at once
// when the program waits, as a break the user confirmed would end it.
void host_request_close();
// Raises the stop a close asked for, at every call from then on (a
// program of this system that ran the one it stopped stops too).
void host_check_close();

// Takes the script's steps that are due (at every tick and key request).
void input_script_step();
// Ticks until the script's pause ends; 0 when it is not pausing.
uint64_t input_script_pause_left();

}  // namespace qel
