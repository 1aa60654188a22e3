// Bytes typed on a terminal, or read from standard input, turned into BIOS
// key codes: characters (UTF-8 unless QEL_CHARSET=cp437), and the escape
// sequences terminals send for the cursor, editing and function keys, with
// their Shift/Ctrl/Alt variants.  A sequence the decoder does not know
// comes through as its characters, so nothing typed is lost.  The mouse
// reports of xterm's SGR mode come out separately.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qel {

// A mouse report (ESC [ < b ; column ; row M, or m for a release): cells
// counted from 1; button 0 left, 1 right, 2 middle (as pc/mouse_hardware.h
// counts them), -1 for a move with no button; `motion` for a move, with or
// without a button held.
struct MouseReport {
  int column, row;
  int button;
  bool down, motion;
};

class KeyDecoder {
 public:
  // utf8: multi-byte characters are decoded to code page 437 (else every
  // byte is a character of code page 437).  alt_prefix: Esc followed at
  // once by a character is that character with Alt, as terminals send it.
  KeyDecoder(bool utf8, bool alt_prefix) : utf8_(utf8), alt_prefix_(alt_prefix) {}

  // Adds bytes; the keys they complete are appended to `keys`.
  void feed(const uint8_t* bytes, size_t count, std::vector<uint16_t>& keys);
  // No more bytes are coming soon: a lone Esc, or a sequence cut short,
  // becomes its keys.
  void flush(std::vector<uint16_t>& keys);
  // True while an unfinished sequence is held back.
  bool holding() const { return !pending_.empty(); }
  // The mouse reports completed since the last call.
  std::vector<MouseReport> take_mouse_reports() { return std::move(mouse_); }

 private:
  void decode(bool at_end, std::vector<uint16_t>& keys);
  size_t escape(bool at_end, std::vector<uint16_t>& keys);
  size_t utf8_char(bool at_end, std::vector<uint16_t>& keys);

  bool mouse_report(const std::string& body, char final);

  bool utf8_, alt_prefix_;
  std::string pending_;
  std::vector<MouseReport> mouse_;
};

}  // namespace qel
