// Code page 437, the PC's character set, as Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

// The character code c shows on the screen; control codes show as the
// PC's graphic characters (1 is a smiling face), NUL as a blank.
uint16_t cp437_to_unicode(uint8_t c);
void append_utf8(std::string& out, uint16_t code_point);
// The code point of the UTF-8 character at text[*at], moving *at past it;
// a character cut short by the end of the text takes the bytes there are.
uint32_t next_utf8(std::string_view text, size_t* at);

}  // namespace qel
