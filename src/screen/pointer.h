// The mouse pointer and the code that draws: while the pointer is shown it
// lies in screen memory, so everything that reads or writes the screen
// takes it off first.  HidePointer is one test while the pointer is off.
// The mouse (screen/mouse.h) keeps pointerShown true while the driver's
// pointer is on the screen.
#pragma once

namespace qel {

extern bool pointerShown;
void hide_pointer_now();  // takes the pointer off the screen and clears pointerShown
void show_pointer_now();  // puts it on (when there is a mouse) and sets pointerShown

inline void HidePointer() {
  if (pointerShown) [[unlikely]] hide_pointer_now();
}
// Dialogs show the pointer while they wait for input, whatever the program wants.
inline void ShowPointer() {
  if (!pointerShown) show_pointer_now();
}

}  // namespace qel
