/*
 * Finds modules by walking the linked records from the fixed one in the data segment, comparing
 * code segments, for at most kMaxModules records.
 */
#include "startup/modules.h"

#include "machine/data_segment.h"

namespace qel {

Module first_module() { return Module{far_ptr(kDataSeg, kDsFirstModule)}; }

Module module_of_code(uint16_t seg) {
  Module m = first_module();
  for (int n = 0; m && n < kMaxModules; m = m.next(), n++)
    if (m.code_seg() == seg) return m;
  return Module{0};
}

int module_number(uint16_t seg) {
  Module m = first_module();
  for (int n = 1; m && n <= kMaxModules; m = m.next(), n++)
    if (m.code_seg() == seg) return n;
  return 0;
}

}  // namespace qel
