#include "host/display.h"
namespace qel {
Display* make_terminal_display(bool) { return nullptr; }
}
