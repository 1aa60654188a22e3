// The dialog colour table: the colours of window frames, the desktop, the
// menu bar, drop-downs and pop-ups and the alert box, two bytes an entry.
#pragma once

#include <cstdint>

namespace qel {

struct DialogColor {
  uint8_t a, b;  // what each entry's two bytes mean is the entry's own
};

constexpr int kDialogColors = 9;
// Entries by use.
constexpr int kColorsBar = 0;        // text, background
constexpr int kColorsDropDown = 1;   // text, background
constexpr int kColorsPopup = 2;      // background, text
constexpr int kColorsFrame = 3;      // foreground, background of window frames
constexpr int kColorsRaised = 4;     // light, dark edges of raised frames
constexpr int kColorsDisabled = 5;   // b: disabled items of pop-ups
constexpr int kColorsDesktop = 6;    // foreground, background of the desktop
constexpr int kColorsDesktopFill = 7;  // a: the desktop's fill pattern number
constexpr int kColorsAlert = 8;      // text, box

extern DialogColor dialog_colors[kDialogColors];

// Entries 0 to 7 back to their defaults (every change to a graphics mode);
// entry 8 keeps what the program set.
void reset_dialog_colors();

// The colours word (low byte foreground, high byte background) of two
// colour numbers.
inline uint16_t colors_of(uint8_t foreground, uint8_t background) {
  return uint16_t(foreground | background << 8);
}

}  // namespace qel
