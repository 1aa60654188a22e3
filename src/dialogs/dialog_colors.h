// The entries of the dialog colour table (screen.dialogColors) by their
// use, and their two bytes: each entry's own meaning for them.
#pragma once

#include <cstdint>

#include "screen/screen_state.h"

namespace qel {

constexpr int kColorsBar = 0;          // text, background
constexpr int kColorsDropDown = 1;     // text, background
constexpr int kColorsPopup = 2;        // background, text
constexpr int kColorsFrame = 3;        // foreground, background of window frames
constexpr int kColorsDisabled = 5;     // high byte: disabled items of pop-ups
constexpr int kColorsDesktop = 6;      // foreground, background of the desktop
constexpr int kColorsDesktopFill = 7;  // low byte: the desktop's fill pattern number

inline uint8_t dialog_low(int entry) { return uint8_t(screen.dialogColors[entry]); }
inline uint8_t dialog_high(int entry) { return uint8_t(screen.dialogColors[entry] >> 8); }

// The colours word (low byte foreground, high byte background) of two
// colour numbers.
inline uint16_t colors_of(uint8_t foreground, uint8_t background) {
  return uint16_t(foreground | background << 8);
}

}  // namespace qel
