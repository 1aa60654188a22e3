// The BIOS keyboard: interrupt 16h over the key buffer of the BIOS data area
// (head 0040:001A, tail 0040:001C, 16 words from 0040:001E) and the shift
// flags at 0040:0017.  Keys come from the host through a KeySource.
#pragma once

#include <cstdint>

namespace qel {

// Where keys come from: the display back-end in use.  A key code is the
// scan code in the high byte and the character in the low byte.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key; false when no key will ever come (end of input).
  virtual bool wait_key(uint16_t* key) = 0;
  // The next key if one is ready; false otherwise.
  virtual bool poll_key(uint16_t* key) = 0;
  // No key will ever come (the input has ended for good).
  virtual bool input_over() { return false; }
};

void bios_keyboard_init();
void set_key_source(KeySource* source);
// Called when a program waits for a key and the source has none left.
void set_end_of_input_handler(void (*handler)());

// The buffer is empty and the source will never give another key: a
// program that polls for input should wait for a key instead (ending the
// run as any wait at the end of input does).
bool keyboard_input_over();

// Puts a key into the buffer (as the keyboard interrupt does); false if full.
bool keyboard_push(uint16_t key);

}  // namespace qel
