// The mouse pointer and the code that draws: while the pointer is shown it
// lies in screen memory, so everything that reads or writes the screen
// takes it off first.  HidePointer is one test while the pointer is off.
// The mouse driver fills in pointer_ops and keeps pointerShown true while
// its pointer is on the screen; until it does there is no pointer.
#pragma once

namespace qel {

struct PointerOps {
  void (*hide)();  // takes the pointer off the screen and clears pointerShown
  void (*show)();  // puts it on (when there is a mouse) and sets pointerShown
};
extern PointerOps pointer_ops;
extern bool pointerShown;

inline void HidePointer() {
  if (pointerShown) [[unlikely]] pointer_ops.hide();
}
// Dialogs show the pointer while they wait for input.
inline void ShowPointer() {
  if (!pointerShown) pointer_ops.show();
}

}  // namespace qel
