/*
 * Works out the 16-bit words the BIOS keyboard service gives for keys, with the scan code in the
 * high byte and the character in the low byte. bios_key starts from a scan code and modifiers,
 * key_for_char from a character, and key_from_name reads a script's key name and ends in one of
 * those two unless the name is a raw code. In bios_key a result of 0 means that the combination
 * gives no key, and key_from_name reports it as a failure.
 */
#include "host/key_codes.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "pc/cp437.h"

namespace qel {

namespace {

// The US keyboard's printable keys: scan code, unshifted and shifted character.
struct PrintableKey {
  uint8_t scan;
  char normal, shifted;
};
// Letters stand here in lower case under normal, which ctrl_printable relies on when it tests for
// a to z.
constexpr PrintableKey kPrintable[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};

const PrintableKey* printable(uint8_t scan) {
  for (const PrintableKey& k : kPrintable)
    if (k.scan == scan) return &k;
  return nullptr;
}

// For example, scan 1Eh with the character a (61h) gives 1E61h.
uint16_t code(uint8_t scan, uint8_t ch) { return uint16_t(scan << 8 | ch); }

// Ctrl with a printable key: the control characters, and a few keys of their own.
uint16_t ctrl_printable(const PrintableKey& k) {
  char c = k.normal;
  // The low five bits of a letter are its control character: c is 63h, which leaves 03h, so Ctrl+C
  // is 2E03h.
  if (c >= 'a' && c <= 'z') return code(k.scan, uint8_t(c & 0x1F));
  switch (c) {
    case '[': return code(k.scan, 0x1B);
    case '\\': return code(k.scan, 0x1C);
    case ']': return code(k.scan, 0x1D);
    case '6': return code(k.scan, 0x1E);
    case '-': return code(k.scan, 0x1F);
    // The character byte is 0 here, but the scan byte keeps the whole word from reading as no key.
    case '2': return 0x0300;
    case ' ': return 0x3920;
    default: return 0;
  }
}

uint16_t alt_printable(const PrintableKey& k) {
  // Alt combinations carry no character, so the scan byte alone must tell them apart. The top row
  // moves to a range of its own, while letters keep their scan: Alt+A is 1E00h.
  if (k.scan >= 0x02 && k.scan <= 0x0D) return code(uint8_t(k.scan + 0x76), 0);  // 1..0, -, = give 78h..83h
  if (k.normal == ' ') return 0x3920;
  return code(k.scan, 0);
}

// When several modifiers are held, Alt wins over Ctrl and Ctrl over Shift. F3 has n = 2, so it
// gives 5600h with Shift, 6000h with Ctrl and 6A00h with Alt.
uint16_t function_key(uint8_t scan, uint8_t mods) {
  if (scan >= kScanF1 && scan <= kScanF10) {
    int n = scan - kScanF1;
    if (mods & kModAlt) return code(uint8_t(0x68 + n), 0);
    if (mods & kModCtrl) return code(uint8_t(0x5E + n), 0);
    if (mods & kModShift) return code(uint8_t(0x54 + n), 0);
    return code(scan, 0);
  }
  // Whatever is not F1 to F10 or F11 is taken as F12, so callers must pass function keys only.
  int n = scan == kScanF11 ? 0 : 1;
  if (mods & kModAlt) return code(uint8_t(0x8B + n), 0);
  if (mods & kModCtrl) return code(uint8_t(0x89 + n), 0);
  if (mods & kModShift) return code(uint8_t(0x87 + n), 0);
  return code(uint8_t(0x85 + n), 0);
}

// Home, the arrows, PgUp, PgDn, End, Ins, Del and the keypad's centre key.
uint16_t cursor_key(uint8_t scan, uint8_t mods) {
  // Indexed by the distance from Home, so the order must follow the scan codes. The two zeros fill
  // the places of 4Ah and 4Eh, which bios_key never passes on.
  static constexpr uint8_t kCtrl[13] = {0x77, 0x8D, 0x84, 0, 0x73, 0x8F, 0x74, 0, 0x75, 0x91, 0x76, 0x92, 0x93};
  if (mods & kModAlt) return scan == kScanCenter ? 0 : code(uint8_t(scan + 0x50), 0);
  if (mods & kModCtrl) return code(kCtrl[scan - kScanHome], 0);
  return code(scan, 0);
}

}  // namespace

// Printable keys are looked up first and the rest go by scan code. As in the helpers, Alt is
// tested before Ctrl and Ctrl before Shift, so Ctrl+Shift+Tab gives the Ctrl code 9400h.
uint16_t bios_key(uint8_t scan, uint8_t mods) {
  bool shift = mods & kModShift, ctrl = mods & kModCtrl, alt = mods & kModAlt;
  if (const PrintableKey* k = printable(scan)) {
    if (alt) return alt_printable(*k);
    if (ctrl) return ctrl_printable(*k);
    return code(scan, uint8_t(shift ? k->shifted : k->normal));
  }
  switch (scan) {
    case kScanEsc: return alt ? 0x0100 : 0x011B;
    case kScanBackspace: return alt ? 0x0E00 : ctrl ? 0x0E7F : 0x0E08;
    case kScanTab: return alt ? 0xA500 : ctrl ? 0x9400 : shift ? 0x0F00 : 0x0F09;
    case kScanEnter: return alt ? 0x1C00 : ctrl ? 0x1C0A : 0x1C0D;
    case kScanPadEnter: return alt ? 0xA600 : ctrl ? 0xE00A : 0xE00D;
    case kScanF11:
    case kScanF12: return function_key(scan, mods);
    default: break;
  }
  if (scan >= kScanF1 && scan <= kScanF10) return function_key(scan, mods);
  // This range check also keeps the index into the Ctrl table of cursor_key within bounds.
  if (scan >= kScanHome && scan <= kScanDel && scan != 0x4A && scan != 0x4E) return cursor_key(scan, mods);
  return 0;
}

// Both characters of a key lead to the same scan code, so 1 and ! both give 02h; 0 means that no
// key carries the character.
uint8_t scan_for_char(uint8_t c) {
  for (const PrintableKey& k : kPrintable)
    if (uint8_t(k.normal) == c || uint8_t(k.shifted) == c) return k.scan;
  return 0;
}

uint16_t key_for_char(uint8_t c) {
  // These cases must come before the Ctrl rule below: 8, 9, 10 and 13 also lie between 1 and 26
  // and would otherwise turn into Ctrl+H, I, J and M.
  switch (c) {
    case '\n':
    case '\r': return 0x1C0D;
    case 0x1B: return 0x011B;
    case '\b':
    case 0x7F: return 0x0E08;
    case '\t': return 0x0F09;
    default: break;
  }
  if (c >= 1 && c <= 26) return code(scan_for_char(uint8_t('a' + c - 1)), c);  // Ctrl and a letter
  // Characters outside 32 to 126 get scan 0 and fall through to the last line; A gives 1E41h.
  if (uint8_t scan = c >= 32 && c < 127 ? scan_for_char(c) : 0) return code(scan, c);
  return c;  // typed with Alt and the keypad: no scan code
}

int unicode_to_cp437(uint32_t code_point) {
  if (code_point >= 32 && code_point < 127) return int(code_point);
  if (code_point < 32) return int(code_point);  // control characters stay controls
  if (int c = cp437_upper_half(code_point); c >= 0) return c;
  // Codes 1 to 31 also have pictures in code page 437, so a character that is drawn as one of them
  // maps back to that low code.
  for (int c = 1; c < 32; c++)
    if (cp437_to_unicode(uint8_t(c)) == code_point) return c;
  if (code_point == 0x2302) return 0x7F;
  return -1;
}

bool key_from_name(const std::string& full_name, uint16_t* key) {
  uint8_t mods = 0;
  std::string name = full_name;
  for (;;) {
    size_t plus = name.find('+');
    // A plus at the start or end of what is left is not a separator, so the plus key itself can be
    // named: Shift++ loses its prefix, leaves + and gives 0D2Bh.
    if (plus == std::string::npos || plus == 0 || plus + 1 == name.size()) break;
    std::string prefix = name.substr(0, plus);
    if (strcasecmp(prefix.c_str(), "Shift") == 0) mods |= kModShift;
    else if (strcasecmp(prefix.c_str(), "Ctrl") == 0) mods |= kModCtrl;
    else if (strcasecmp(prefix.c_str(), "Alt") == 0) mods |= kModAlt;
    else return false;
    name = name.substr(plus + 1);
  }
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    char* end;
    unsigned long v = std::strtoul(name.c_str() + 2, &end, 16);
    // A raw code is already complete, so modifiers are refused, as are stray characters and values
    // above FFFFh.
    if (*end || v > 0xFFFF || mods) return false;
    *key = uint16_t(v);
    return true;
  }
  if (name.size() == 1) {
    uint8_t c = uint8_t(name[0]);
    if (!mods) {
      *key = key_for_char(c);
      return true;
    }
    // From here only the key counts, not the shift its character would need: Ctrl+@ finds scan
    // 03h, the key of 2, and gives 0300h.
    uint8_t scan = scan_for_char(uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c));
    if (!scan) return false;
    *key = bios_key(scan, mods);
    return *key != 0;
  }
  struct Named {
    const char* name;
    uint8_t scan;
  };
  static constexpr Named kNames[] = {
      {"Esc", kScanEsc},        {"Escape", kScanEsc}, {"Backspace", kScanBackspace}, {"Tab", kScanTab},
      {"Enter", kScanEnter},    {"Return", kScanEnter}, {"Space", kScanSpace},     {"Home", kScanHome},
      {"Up", kScanUp},          {"PgUp", kScanPgUp},  {"PageUp", kScanPgUp},       {"Left", kScanLeft},
      {"Right", kScanRight},    {"End", kScanEnd},    {"Down", kScanDown},         {"PgDn", kScanPgDn},
      {"PageDown", kScanPgDn},  {"Ins", kScanIns},    {"Insert", kScanIns},        {"Del", kScanDel},
      {"Delete", kScanDel},     {"F11", kScanF11},    {"F12", kScanF12},           {"PadEnter", kScanPadEnter},
  };
  for (const Named& n : kNames) {
    if (strcasecmp(n.name, name.c_str()) == 0) {
      *key = bios_key(n.scan, mods);
      return *key != 0;
    }
  }
  if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
    int n = std::atoi(name.c_str() + 1);
    // atoi ignores whatever follows the digits, so the number is written out again and compared:
    // F5 passes, but F05 and F5x do not. F11 and F12 were already found in the table.
    if (n >= 1 && n <= 10 && std::to_string(n) == name.substr(1)) {
      *key = bios_key(uint8_t(kScanF1 + n - 1), mods);
      return true;
    }
  }
  return false;
}

}  // namespace qel
