// Code page 437, the PC's character set, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// The character code c shows on the screen; control codes show as the
// PC's graphic characters (1 is a smiling face), NUL as a blank.
uint16_t cp437_to_unicode(uint8_t c);
void append_utf8(std::string& out, uint16_t code_point);

}  // namespace qel
