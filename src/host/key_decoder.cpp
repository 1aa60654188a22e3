#include "host/key_decoder.h"

#include <cstdlib>

#include "host/key_codes.h"

namespace qel {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kLongestSequence = 32;  // a mouse report with four-digit cells fits

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4 (Meta 8 as Alt).
uint8_t mods_from_param(int p) {
  if (p < 2) return 0;
  int bits = p - 1;
  uint8_t mods = 0;
  if (bits & 1) mods |= kModShift;
  if (bits & (2 | 8)) mods |= kModAlt;
  if (bits & 4) mods |= kModCtrl;
  return mods;
}

// The scan code of a cursor or function key named by a sequence's final
// byte (A, B, C, D, H, F, P, Q, R, S), or 0.
uint8_t scan_for_final(char c) {
  switch (c) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'E': return kScanCenter;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    default: return 0;
  }
}

// The key of "ESC [ n ~".
uint8_t scan_for_tilde(int n) {
  switch (n) {
    case 1: case 7: return kScanHome;
    case 2: return kScanIns;
    case 3: return kScanDel;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPgUp;
    case 6: return kScanPgDn;
    case 11: case 12: case 13: case 14: case 15: return uint8_t(kScanF1 + n - 11);
    case 17: case 18: case 19: case 20: case 21: return uint8_t(kScanF1 + 5 + n - 17);
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return 0;
  }
}

// A CSI sequence's body (between "ESC [" and its final byte) and final byte
// as a key code, or 0.
uint16_t csi_key(const std::string& body, char final) {
  if (body.empty() && final == 'Z') return bios_key(kScanTab, kModShift);
  int params[2] = {0, 0};
  int count = 0;
  size_t i = 0;
  while (i <= body.size() && count < 2) {
    size_t j = body.find(';', i);
    if (j == std::string::npos) j = body.size();
    std::string part = body.substr(i, j - i);
    for (char c : part)
      if (c < '0' || c > '9') return 0;
    params[count++] = part.empty() ? 0 : std::atoi(part.c_str());
    i = j + 1;
  }
  uint8_t mods = mods_from_param(params[1]);
  if (final == '~') {
    uint8_t scan = scan_for_tilde(params[0]);
    return scan ? bios_key(scan, mods) : 0;
  }
  uint8_t scan = scan_for_final(final);
  return scan ? bios_key(scan, mods) : 0;
}

}  // namespace

void KeyDecoder::feed(const uint8_t* bytes, size_t count, std::vector<uint16_t>& keys) {
  pending_.append(reinterpret_cast<const char*>(bytes), count);
  decode(false, keys);
}

void KeyDecoder::flush(std::vector<uint16_t>& keys) { decode(true, keys); }

void KeyDecoder::decode(bool at_end, std::vector<uint16_t>& keys) {
  while (!pending_.empty()) {
    uint8_t b = uint8_t(pending_[0]);
    size_t used;
    if (b == kEsc) used = escape(at_end, keys);
    else if (b >= 0x80 && utf8_) used = utf8_char(at_end, keys);
    else {
      keys.push_back(key_for_char(b));
      used = 1;
    }
    if (used == 0) return;  // wait for the rest
    pending_.erase(0, used);
  }
}

// Bytes used by the sequence at the front (Esc first), 0 to wait for more.
size_t KeyDecoder::escape(bool at_end, std::vector<uint16_t>& keys) {
  const std::string& p = pending_;
  auto lone_escape = [&] {
    keys.push_back(key_for_char(kEsc));
    return size_t(1);
  };
  if (p.size() < 2) return at_end ? lone_escape() : 0;
  char kind = p[1];
  if (kind == '[') {
    size_t start = 2;
    if (p.size() > 2 && p[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
      if (p.size() < 4) return at_end ? lone_escape() : 0;
      if (p[3] >= 'A' && p[3] <= 'E') {
        keys.push_back(bios_key(uint8_t(kScanF1 + p[3] - 'A'), 0));
        return 4;
      }
      return lone_escape();
    }
    for (size_t i = start; i < p.size() && i < kLongestSequence; i++) {
      uint8_t c = uint8_t(p[i]);
      if (c >= 0x40 && c <= 0x7E) {
        if (mouse_report(p.substr(start, i - start), char(c))) return i + 1;
        uint16_t key = csi_key(p.substr(start, i - start), char(c));
        if (!key) return lone_escape();
        keys.push_back(key);
        return i + 1;
      }
      if (c < 0x20 || c > 0x3F) return lone_escape();
    }
    return at_end || p.size() >= kLongestSequence ? lone_escape() : 0;
  }
  if (kind == 'O') {
    if (p.size() < 3) return at_end ? lone_escape() : 0;
    if (p[2] == 'M') {
      keys.push_back(bios_key(kScanPadEnter, 0));
      return 3;
    }
    uint8_t scan = scan_for_final(p[2]);
    if (!scan) return lone_escape();
    keys.push_back(bios_key(scan, 0));
    return 3;
  }
  uint8_t c = uint8_t(kind);
  if (alt_prefix_ && c > 0x20 && c < 0x7F) {
    uint8_t scan = scan_for_char(uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c));
    if (uint16_t key = scan ? bios_key(scan, kModAlt) : 0) {
      keys.push_back(key);
      return 2;
    }
  }
  return lone_escape();
}

// An SGR mouse report's body ("<b;x;y") and final byte; false when the
// sequence is none.  Wheel turns (b with 64) are taken and dropped.
bool KeyDecoder::mouse_report(const std::string& body, char final) {
  if (body.empty() || body[0] != '<' || (final != 'M' && final != 'm')) return false;
  int v[3] = {0, 0, 0}, n = 0;
  for (size_t i = 1; i <= body.size(); i++) {
    if (i == body.size() || body[i] == ';') {
      if (++n > 3) return false;
    } else if (body[i] >= '0' && body[i] <= '9' && v[n] < 100000) {
      v[n] = v[n] * 10 + (body[i] - '0');
    } else {
      return false;
    }
  }
  if (n != 3) return false;
  if (v[0] & 64) return true;
  static const int kButton[4] = {0, 2, 1, -1};  // xterm counts left, middle, right
  mouse_.push_back(MouseReport{v[1], v[2], kButton[v[0] & 3], final == 'M', (v[0] & 32) != 0});
  return true;
}

// Bytes used by the UTF-8 character at the front, 0 to wait for more.  A
// byte that starts no valid character is taken as code page 437.
size_t KeyDecoder::utf8_char(bool at_end, std::vector<uint16_t>& keys) {
  const std::string& p = pending_;
  uint8_t lead = uint8_t(p[0]);
  size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (lead >= 0xF8) length = 0;
  auto raw = [&] {
    keys.push_back(key_for_char(lead));
    return size_t(1);
  };
  if (length == 0) return raw();
  for (size_t i = 1; i < length && i < p.size(); i++)
    if ((uint8_t(p[i]) & 0xC0) != 0x80) return raw();
  if (p.size() < length) return at_end ? raw() : 0;
  uint32_t cp = lead & (0x7F >> length);
  for (size_t i = 1; i < length; i++) cp = cp << 6 | (uint8_t(p[i]) & 0x3F);
  int c = unicode_to_cp437(cp);
  if (c >= 0) keys.push_back(key_for_char(uint8_t(c)));
  return length;  // a character the PC cannot show is dropped
}

}  // namespace qel
