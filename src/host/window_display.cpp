#include "host/display.h"
namespace qel {
Display* make_window_display() { return nullptr; }
}
