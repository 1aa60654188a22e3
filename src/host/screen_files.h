// Files that show the emulated screen at the end of a run, for tests and
// for people: QEL_SCREEN_TEXT=FILE (the text screen as UTF-8 lines) and
// QEL_SCREENSHOT=FILE.png (the screen as the monitor shows it).
#pragma once

#include <string>

namespace qel {

// Writes the files the settings name; called when the run ends.
void write_screen_files();

// The text screen, one line a row with trailing blanks removed; empty in a
// graphics mode.
std::string screen_text();
// Writes the current frame as a PNG image; false if the file cannot be written.
bool write_screenshot(const std::string& path);

}  // namespace qel
