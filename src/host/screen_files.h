// Files that show the emulated screen at the end of a run, for tests and
// for people: QEL_SCREEN_TEXT=FILE (the text screen as UTF-8 lines) and
// QEL_SCREENSHOT=FILE.png (the screen as the monitor shows it).
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// Writes the files the settings name; called when the run ends, unless a
// snapshot took them earlier.
void write_screen_files();
// The input script's "snapshot": the files show the screen of this moment.
void take_screen_snapshot();
// The window is closed: writes the files now, as the screen shows it (a
// dialog still open on it), and leaves them so at the end of the run.
void write_screen_files_at_close();

// The text screen, one line a row with trailing blanks removed; empty in a
// graphics mode.
std::string screen_text();
// Writes the current frame as a PNG image, with the pixel aspect of a 4:3
// screen in its pHYs chunk (6:5 for 320 x 200, so viewers show it 4:3);
// false if the file cannot be written.
bool write_screenshot(const std::string& path);
// The pixels per unit across and down that pHYs gives a width x height picture.
void pixel_aspect(int width, int height, uint32_t* x_per_unit, uint32_t* y_per_unit);
// The screenshot key's file for a program: next to it, named after it with
// the first free number (GAME.QEL: GAME-1.png, GAME-2.png, ...).
std::string next_screenshot_name(const std::string& program);

}  // namespace qel
