/*
 * Keeps window texts as zero-terminated strings in DOS blocks.
 */
#include "dialogs/window_texts.h"

#include "machine/far_memory.h"
#include "pc/memory.h"

namespace qel {

std::string window_text(uint16_t block) {
  std::string text;
  if (!block) return text;
  // The bound ends a text without a zero before i can wrap.
  for (uint16_t i = 0; i < 0xFFFF; i++) {
    uint8_t c = peek8(block, i);
    if (!c) break;
    text += char(c);
  }
  return text;
}

void replace_window_text(uint16_t* block, std::string_view text) {
  if (*block) far_release(*block);
  *block = 0;
  // Without a zero, find gives npos and substr keeps everything.
  text = text.substr(0, text.find('\0'));
  uint16_t copy = far_alloc(uint32_t(text.size()) + 1);
  if (!copy) return;
  write_block(copy, 0, text.data(), text.size());
  poke8(copy, uint16_t(text.size()), 0);
  *block = copy;
}

}  // namespace qel
