// Line input: the line editor with its history, the pending keyboard line,
// and the input items and lines taken from it or from a channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel {

// Drops what is left of the last keyboard line.
void clear_pending_line();

// Start of the process: empty history (on when QEL_LINE_HISTORY is set to
// anything but "0" or "off"), insert mode, no pending line.
void line_input_init();

// Lets the user edit a line of at most `max` characters (1..255) that
// starts as `initial`, on the screen channel in outputChannel; returns the
// accepted line.  outputChannel is "CON:" afterwards.
std::string edit_line(size_t max, const std::string& initial);

// The next input item of the selected channel: from the keyboard line
// (editing a new one when none is pending) or from the channel itself.
std::string next_input_item();

// A text line from a channel entry that is not the screen: up to a line
// feed (consumed, not kept) or 261 characters, a trailing carriage return
// removed.  The end of a file ends a last line without line feed; at the
// end with nothing read: false if `end_allowed`, else error 62.
bool read_channel_line(int16_t entry, std::string* line);

// True for "CON:" and "VID:", whose input is the line editor.
bool screen_input(int16_t entry);

}  // namespace qel
