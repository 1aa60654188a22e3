/*
 * Constructors take a copy of screen or drawing state and destructors put it back. The pointer is
 * hidden before the screen is read or written, or its image would be saved along with the
 * contents.
 */
#include "dialogs/saved_screen.h"

#include "pc/memory.h"
#include "screen/drivers.h"
#include "screen/fills.h"
#include "screen/graphics_state.h"
#include "screen/output.h"
#include "screen/pointer.h"

namespace qel {

SavedTextScreen::SavedTextScreen()
    : window_(screen.text_window()), column_(printColumn), channel_(outputChannel) {
  HidePointer();
  // One 16-bit word per cell: 80 by 25 gives 2000 words, hence 4000 bytes in the block calls.
  cells_.resize(size_t(screen.columns) * screen.rows);
  read_block(screen.textSegment, 0, cells_.data(), cells_.size() * 2);
}

SavedTextScreen::~SavedTextScreen() {
  HidePointer();
  write_block(screen.textSegment, 0, cells_.data(), cells_.size() * 2);
  screen.text_window() = window_;
  printColumn = column_;
  outputChannel = channel_;
  SyncCursor();
}

SavedUnder::SavedUnder(int x1, int y1, int x2, int y2) {
  HidePointer();
  screen.driver.SaveUnder(x1, y1, x2, y2);
}

SavedUnder::~SavedUnder() {
  HidePointer();
  screen.driver.RestoreUnder();
}

NeutralDrawingState::NeutralDrawingState() : saved_(screen.graphics_state()) {
  screen.writeMode = kWriteReplace;
  select_write_step();
  screen.lineStyle = 0xFFFF;
  screen.lineWidth = 1;
  screen.borderOn = 0;
  screen.textStyle = 0;
  SetOrigin(0, 0);
  ResetClip();
  SetFillPattern(kSolidPattern);
}

NeutralDrawingState::~NeutralDrawingState() {
  screen.graphics_state() = saved_;
  // The write step depends on writeMode, so it is selected again once the saved mode is back.
  select_write_step();
}

}  // namespace qel
