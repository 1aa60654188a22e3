// The private copies of window titles and information lines, each in a
// DOS block of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

// The text kept in `block` (empty for 0).
std::string window_text(uint16_t block);
// Frees the old copy and keeps a new one; when memory is lacking the
// window is left without the text.
void replace_window_text(uint16_t* block, std::string_view text);

}  // namespace qel
