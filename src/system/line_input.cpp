#include "system/line_input.h"

#include <string>

namespace qel {

namespace {
std::string pending_line;
}

void clear_pending_line() { pending_line.clear(); }

}  // namespace qel
