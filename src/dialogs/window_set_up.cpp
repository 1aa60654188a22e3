/*
 * Passes the screen's set-up, clearing and size requests to the window table.
 */
#include "dialogs/window_set_up.h"

#include "dialogs/menu_bar.h"
#include "dialogs/window_manager.h"
#include "dialogs/windows.h"
#include "screen/screen_state.h"

namespace qel {

void set_up_windows(bool graphics) {
  // Freed first, because reset_windows starts the desktop's work area below any existing bar.
  if (graphics) free_menu_bar();
  reset_windows(graphics);
}

void clear_current_window() {
  WindowDrawing scope;
  clear_window(windows.current);
}

void drawing_window_size(int* width, int* height) {
  const Box& work = windows.record[windows.drawing].work;
  *width = work.w;
  *height = work.h;
}

void forget_windows() { reset_windows(!screen.textMode); }

}  // namespace qel
