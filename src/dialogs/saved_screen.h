// What a dialog (alert box, menu, window) takes over while it is open and
// gives back when it closes.  Each is a scope: the destructor restores, so
// an error raised inside the dialog restores as well.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/screen_state.h"

namespace qel {

// A text screen: its cells, the text window and cursor, the print column
// and the output channel.
class SavedTextScreen {
 public:
  SavedTextScreen();
  ~SavedTextScreen();
  SavedTextScreen(const SavedTextScreen&) = delete;
  SavedTextScreen& operator=(const SavedTextScreen&) = delete;

 private:
  TextWindow window_;
  uint16_t column_;
  int16_t channel_;
  std::vector<uint16_t> cells_;
};

// The screen under a rectangle of a graphics mode (inclusive corners),
// saved by the driver in its one slot and put back when this ends, the
// pointer off the screen both times.
class SavedUnder {
 public:
  SavedUnder(int x1, int y1, int x2, int y2);
  ~SavedUnder();
  SavedUnder(const SavedUnder&) = delete;
  SavedUnder& operator=(const SavedUnder&) = delete;
};

// The graphics state: dialogs draw with thin solid lines, replace mode,
// plain text, no border, the origin at the screen's corner, the whole
// screen as clip rectangle and a solid fill, and give the program its own
// state back.
class NeutralDrawingState {
 public:
  NeutralDrawingState();
  ~NeutralDrawingState();
  NeutralDrawingState(const NeutralDrawingState&) = delete;
  NeutralDrawingState& operator=(const NeutralDrawingState&) = delete;

 private:
  GraphicsState saved_;
};

}  // namespace qel
