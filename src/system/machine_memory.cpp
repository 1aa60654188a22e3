// Ports and blocks of memory at far addresses, and the PSP's address.
// Nothing is checked: every access goes to the stand-in PC's ports and
// memory, and a block's offsets wrap inside its segment.
#include "machine/machine.h"
#include "pc/dos_exec.h"
#include "pc/layout.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace qel {

namespace {

struct Block {
  uint16_t seg, off;
  uint16_t at(uint32_t i) const { return uint16_t(off + i); }
};
Block block(FarPtr p) { return {far_seg(p), far_off(p)}; }

// address, count, value: the three operands of a fill.
struct Fill {
  Block to;
  uint16_t count;
  uint32_t value;
};
Fill pop_fill() {
  uint32_t value = uint32_t(pop_int());
  uint16_t count = uint16_t(pop_int());
  return {block(pop_far()), count, value};
}

// source, destination, count.
struct Pair {
  Block from, to;
  uint16_t count;
};
Pair pop_pair() {
  uint16_t count = uint16_t(pop_int());
  Block to = block(pop_far());
  return {block(pop_far()), to, count};
}

// Word by word forwards from the first byte, then a last odd byte: on
// overlapping blocks each unit reads what the units before it stored.
template <typename Combine>
void combine_blocks(Combine op) {
  Pair p = pop_pair();
  uint32_t words = p.count / 2u;
  for (uint32_t i = 0; i < 2 * words; i += 2)
    poke16(p.to.seg, p.to.at(i), uint16_t(op(peek16(p.to.seg, p.to.at(i)), peek16(p.from.seg, p.from.at(i)))));
  if (p.count & 1) {
    uint32_t i = p.count - 1u;
    poke8(p.to.seg, p.to.at(i), uint8_t(op(peek8(p.to.seg, p.to.at(i)), peek8(p.from.seg, p.from.at(i)))));
  }
}

uint8_t move_buffer[0x10000];

}  // namespace

void op_port_out_byte() {
  uint8_t v = uint8_t(pop_int());
  port_out(uint16_t(pop_int()), v);
}
void op_port_in_byte() { set_slot_int(slot(), port_in(uint16_t(slot_int(slot())))); }
void op_port_out_word() {
  uint16_t v = uint16_t(pop_int());
  port_out16(uint16_t(pop_int()), v);
}
void op_port_in_word() { set_slot_int(slot(), int16_t(port_in16(uint16_t(slot_int(slot()))))); }
void op_port_out_long() {
  uint32_t v = uint32_t(pop_int());
  uint16_t port = uint16_t(pop_int());
  port_out16(port, uint16_t(v));
  port_out16(uint16_t(port + 2), uint16_t(v >> 16));
}
void op_port_in_long() {
  uint16_t port = uint16_t(slot_int(slot()));
  uint32_t lo = port_in16(port);
  set_slot_int(slot(), int32_t(lo | uint32_t(port_in16(uint16_t(port + 2))) << 16));
}

void op_mem_fill_byte() {
  Fill f = pop_fill();
  fill_block(f.to.seg, f.to.off, uint8_t(f.value), f.count);
}
// count / 2 words and nothing more: an odd last byte stays as it was.
void op_mem_fill_word() {
  Fill f = pop_fill();
  for (uint32_t i = 0; i + 2 <= f.count; i += 2) poke16(f.to.seg, f.to.at(i), uint16_t(f.value));
}
void op_mem_fill_long() {
  Fill f = pop_fill();
  for (uint32_t i = 0; i + 4 <= f.count; i += 4) poke32(f.to.seg, f.to.at(i), f.value);
}

void op_mem_and() {
  combine_blocks([](uint16_t d, uint16_t s) { return d & s; });
}
void op_mem_or() {
  combine_blocks([](uint16_t d, uint16_t s) { return d | s; });
}
void op_mem_xor() {
  combine_blocks([](uint16_t d, uint16_t s) { return d ^ s; });
}

// As if through a buffer: the whole source is read before anything is
// written, so overlapping blocks are copied correctly either way.
void op_mem_move() {
  Pair p = pop_pair();
  read_block(p.from.seg, p.from.off, move_buffer, p.count);
  write_block(p.to.seg, p.to.off, move_buffer, p.count);
}

void op_psp_address() { push_far(far_ptr(dos_current_psp(), 0)); }  // a child of this system has its own

}  // namespace qel
