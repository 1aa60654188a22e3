// Keys read from standard input, for the headless display: each byte is a
// key, given the scan code the PC keyboard gives for that character.
#pragma once

#include "pc/bios_keyboard.h"

namespace qel {

class StdinKeys final : public KeySource {
 public:
  bool wait_key(uint16_t* key) override;
  bool poll_key(uint16_t* key) override;

 private:
  bool at_end_ = false;
};

// The key code of a character typed on a US keyboard (scan code, character).
uint16_t key_for_char(uint8_t c);

}  // namespace qel
