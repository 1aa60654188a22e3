// Everything that draws runs inside a DrawScope: the mouse pointer off the
// screen, the driver's hardware prepared, and the hardware's default state
// back at the end (also when an error leaves the drawing).  Scopes nest:
// the outermost prepares and restores, so a routine that draws can be
// called from another.  The write mode stays as it is inside a scope.
#pragma once

#include "screen/pointer.h"
#include "screen/screen_state.h"

namespace qel {

inline int draw_scope_depth = 0;

class DrawScope {
 public:
  DrawScope() {
    HidePointer();
    if (draw_scope_depth++ == 0) screen.driver.BeginDraw();
  }
  ~DrawScope() {
    if (--draw_scope_depth == 0) screen.driver.EndDraw();
  }
  DrawScope(const DrawScope&) = delete;
  DrawScope& operator=(const DrawScope&) = delete;
};

// The colours of a figure's outline (borderColors) for as long as it lives.
class BorderColors {
 public:
  BorderColors() : saved_(screen.colors) { screen.colors = screen.borderColors; }
  ~BorderColors() { screen.colors = saved_; }
  BorderColors(const BorderColors&) = delete;
  BorderColors& operator=(const BorderColors&) = delete;

 private:
  uint16_t saved_;
};

}  // namespace qel
