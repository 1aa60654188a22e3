// Everything that draws runs inside a DrawScope: the mouse pointer off the
// screen, the driver's hardware prepared, and the hardware's default state
// back at the end (also when an error leaves the drawing).
#pragma once

#include "screen/pointer.h"
#include "screen/screen_state.h"

namespace qel {

class DrawScope {
 public:
  DrawScope() {
    HidePointer();
    screen.driver.BeginDraw();
  }
  ~DrawScope() { screen.driver.EndDraw(); }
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
