#include "pc/bios_keyboard.h"

#include "pc/bios_data.h"
#include "pc/interrupts.h"
#include "pc/layout.h"
#include "pc/memory.h"

namespace qel {

namespace {

KeySource* source;
void (*end_of_input)();

constexpr uint16_t kZeroFlag = 0x40;

// The key buffer's bounds and pointers are words a program can overwrite.
// Read as the BIOS's own arithmetic effectively takes them: bounds that make
// no ring are the standard ones, and a pointer outside the ring is taken
// modulo its size, so the buffer always empties after at most its size.
struct Ring {
  uint16_t start, end;
  uint16_t at(uint16_t p) const { return uint16_t(start + (uint16_t(p - start) % (end - start) & ~1u)); }
  uint16_t after(uint16_t p) const { return at(p) + 2 >= end ? start : uint16_t(at(p) + 2); }
};

Ring ring() {
  uint16_t start = peek16(kBiosDataSeg, kBdaKeyBufStart), end = peek16(kBiosDataSeg, kBdaKeyBufEnd);
  if (start & 1 || end <= start || end - start < 4) return Ring{kBdaKeyBuffer, kBdaKeyBufferEnd};
  return Ring{start, uint16_t(end & ~1u)};
}

uint16_t head() { return ring().at(peek16(kBiosDataSeg, kBdaKeyHead)); }
uint16_t tail() { return ring().at(peek16(kBiosDataSeg, kBdaKeyTail)); }
bool buffer_empty() { return head() == tail(); }

// The source hands over a key only when the buffer is empty and the program
// asks for one, so a program that empties the buffer first still sees it.
bool fetch_from_source(bool wait) {
  if (!source || !buffer_empty()) return !buffer_empty();
  uint16_t key;
  if (wait ? source->wait_key(&key) : source->poll_key(&key)) keyboard_push(key);
  return !buffer_empty();
}

void int16(Regs& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10:  // wait for a key and take it
      if (!fetch_from_source(true)) {
        if (end_of_input) end_of_input();
        r.ax = 0;
        return;
      }
      r.ax = peek16(kBiosDataSeg, head());
      poke16(kBiosDataSeg, kBdaKeyHead, ring().after(head()));
      break;
    case 0x01:
    case 0x11:  // is a key there?
      if (fetch_from_source(false)) {
        r.ax = peek16(kBiosDataSeg, head());
        r.flags = uint16_t(r.flags & ~kZeroFlag);
      } else {
        r.flags = uint16_t(r.flags | kZeroFlag);
      }
      break;
    case 0x02:
    case 0x12:
      r.set_al(peek8(kBiosDataSeg, kBdaKeyboardFlags));
      break;
    default:
      break;
  }
}

}  // namespace

void bios_keyboard_init() { set_service(0x16, int16); }
void set_key_source(KeySource* s) { source = s; }
void set_end_of_input_handler(void (*handler)()) { end_of_input = handler; }

bool keyboard_input_over() { return buffer_empty() && source && source->input_over(); }

bool keyboard_push(uint16_t key) {
  uint16_t next = ring().after(tail());
  if (next == head()) return false;
  poke16(kBiosDataSeg, tail(), key);
  poke16(kBiosDataSeg, kBdaKeyTail, next);
  return true;
}

}  // namespace qel
