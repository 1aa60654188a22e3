/*
 * Starts with the pointer off; the default hide only clears the flag.
 */
#include "screen/pointer.h"

namespace qel {

namespace {
void no_pointer_hide() { pointerShown = false; }
void no_pointer_show() {}
}  // namespace

PointerOps pointer_ops{no_pointer_hide, no_pointer_show};
bool pointerShown = false;

}  // namespace qel
