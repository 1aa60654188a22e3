// Code page 437, the PC's character set, as Unicode and UTF-8.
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
// *well_formed, when asked for, says whether the bytes were a proper UTF-8
// character (not cut short, no stray or overlong bytes, no surrogate).
uint32_t next_utf8(std::string_view text, size_t* at, bool* well_formed = nullptr);

// The code 128-255 that shows the code point, or -1.
int cp437_upper_half(uint32_t code_point);

// File names cross between DOS (code page 437) and the host (UTF-8):
// characters below 32 have no place in them.  utf8_to_cp437 is false when
// the text is not proper UTF-8 or holds a character the code page lacks;
// *out then holds the rest, those characters left out.
std::string cp437_to_utf8(std::string_view text);
bool utf8_to_cp437(std::string_view utf8, std::string* out);

}  // namespace qel
