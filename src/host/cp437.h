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

// The code 128-255 that shows the code point, or -1.
int cp437_upper_half(uint32_t code_point);

// Text of printable characters (32 and above) between code page 437 and
// UTF-8, as file names cross between DOS and the host.  utf8_to_cp437 is
// false when the text is not UTF-8 or holds a character the code page
// lacks; *out then holds the rest, those characters dropped.
std::string cp437_to_utf8(std::string_view text);
bool utf8_to_cp437(std::string_view utf8, std::string* out);

}  // namespace qel
