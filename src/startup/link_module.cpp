#include "startup/link_module.h"

#include "machine/dispatch.h"
#include "machine/opcodes.h"
#include "pc/memory.h"

namespace qel {

uint16_t link_scratch_seg;

int link_module(uint16_t code_seg) {
  // The walk reaches every instruction in order.  What it does with jump
  // targets, procedures, labels, DATA and local variables is added here
  // instruction by instruction; until then code is run as compiled.
  uint16_t pos = 0;
  for (;;) {
    int op = opcode_of_word(peek16(code_seg, pos));
    if (op == Op::OP_END) return 0;
    int8_t count = op_info[op].operands;
    uint16_t block_length = count < 0 ? peek16(code_seg, uint16_t(pos + 2 + (count == -2 ? 4 : 0))) : 0;
    pos = uint16_t(pos + 2 + 2 * operand_words(count, block_length, block_length));
  }
}

}  // namespace qel
