// The host settings (QEL_* environment variables) whose values are chosen
// from a list or are numbers: checked once before the run, so that a value
// qelrun does not know stops it with a message rather than being taken for
// the default.
#pragma once

#include <string>

namespace qel {

// Empty when every setting is known; else a message naming the first one
// that is not and the values it takes.
std::string check_settings();

// QEL_WINDOW_SIZE's form, WxH, within what a window can be.
bool parse_window_size(const char* s, int* w, int* h);

}  // namespace qel
