/*
 * Both string-field routines leave their arguments unread and go straight to not_built.
 */
#include "machine/dispatch.h"
#include "pc/memory.h"
namespace qel {
bool string_field_text(FarPtr, uint16_t, FarPtr*) { not_built("string fields"); }
void size_string_field(FarPtr, uint16_t) { not_built("string fields"); }
}  // namespace qel
