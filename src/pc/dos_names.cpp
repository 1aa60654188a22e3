/*
 * Translates names between the host, DOS and the blank-padded FCB form, without keeping any state
 * between calls. Host names go through dos_names_for, which needs the whole directory at once
 * because a name's DOS form depends on its neighbours: it hands out the 8.3 forms from
 * host_name_is_83 first and fills the gaps with host_alias. Names typed by a program go through
 * dos_normalise, which rejects bad input, while parse_fcb_name just stops at it. Searches compare
 * the results of fcb_pattern and fcb_of with fcb_match.
 */
#include "pc/dos_names.h"

#include <algorithm>
#include <map>
#include <set>

#include "pc/cp437.h"
#include "pc/dos_devices.h"

namespace qel {

namespace {

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

bool wildcard(uint8_t c) { return c == '*' || c == '?'; }

// FNV-1a: a fixed hash, so aliases are the same on every run and host.
uint32_t name_hash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Up to `max` characters of `part` that DOS allows, upper case.
std::string alias_part(std::string_view part, size_t max) {
  std::string out;
  for (unsigned char c : part) {
    if (out.size() == max) break;
    // Characters that are dropped do not use up the limit: "My File" with max 4 gives "MYFI".
    if (dos_name_char(upper(c))) out += char(upper(c));
  }
  return out;
}

}  // namespace

// Expects upper case: a to z are refused here, so callers convert first. Dot and wildcards are
// refused too and need their own handling.
bool dos_name_char(uint8_t c) {
  if (c >= 128) return true;  // code-page characters
  if (c <= ' ') return false;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(char(c)) != std::string_view::npos;
}

bool dos_normalise(std::string_view typed, std::string* out, bool wildcards) {
  std::string name, ext;
  bool in_ext = false;
  for (unsigned char raw : typed) {
    uint8_t c = upper(raw);
    if (c == '.') {
      if (in_ext) return false;
      in_ext = true;
      continue;
    }
    if (!dos_name_char(c) && !(wildcards && wildcard(c))) return false;
    std::string& part = in_ext ? ext : name;
    // Characters past the width are dropped only after they passed the check above, so
    // "longfilename.text" gives "LONGFILE.TEX" but a bad character far into the name still fails.
    if (part.size() < (in_ext ? 3u : 8u)) part += char(c);
  }
  if (name.empty()) return false;
  *out = ext.empty() ? name : name + "." + ext;
  return true;
}

bool host_name_is_83(std::string_view host_name, std::string* dos) {
  std::string in_cp437;
  // One byte per character from here on, so the lengths below count characters and not UTF-8
  // bytes.
  if (!utf8_to_cp437(host_name, &in_cp437)) return false;
  std::string_view host = in_cp437;
  size_t dot = host.find('.');
  std::string_view name = host.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
  if (name.empty() || name.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;  // "NAME." is no host name DOS makes
  std::string form;
  for (unsigned char c : host) {
    if (c == '.') {
      form += '.';
      continue;
    }
    if (!dos_name_char(upper(c))) return false;
    form += char(upper(c));
  }
  // "A.B.C" gets this far, because its extension "B.C" is three characters long.
  if (std::count(form.begin(), form.end(), '.') > 1) return false;
  if (is_device_name(form)) return false;  // the device has that name
  *dos = form;
  return true;
}

std::string host_alias(std::string_view host, uint32_t bump) {
  std::string shown;
  utf8_to_cp437(host, &shown);  // the characters the code page has
  // Leading dots are skipped so that ".profile" gives a name and not just an extension; min covers
  // a name that is all dots or empty, where the search finds nothing.
  std::string_view stem = std::string_view(shown).substr(std::min(shown.find_first_not_of('.'), shown.size()));
  // The last dot counts here, so "archive.tar.gz" becomes "ARCH~", three digits and ".GZ".
  size_t dot = stem.rfind('.');
  std::string_view name = stem.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : stem.substr(dot + 1);
  std::string prefix = alias_part(name, 4);
  if (prefix.empty()) prefix.push_back('_');
  constexpr uint32_t kSpace = 36 * 36 * 36;
  // The hash is of the full host name, not of the characters shown. Reducing it before adding bump
  // keeps the steps going round within the 46656 values.
  uint32_t v = (name_hash(host) % kSpace + bump) % kSpace;
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string alias = prefix;
  alias += '~';
  // Three base-36 digits, highest first: v = 1371 is 1 * 1296 + 2 * 36 + 3 and gives "123". With
  // four prefix characters and "~" the name is at most 8 long.
  alias += digits[v / 1296];
  alias += digits[v / 36 % 36];
  alias += digits[v % 36];
  std::string suffix = alias_part(ext, 3);
  if (!suffix.empty()) alias += "." + suffix;
  return alias;
}

std::vector<std::string> dos_names_for(const std::vector<std::string>& host) {
  std::vector<std::string> result(host.size());
  // 8.3 names first: each DOS form goes to its upper-case writer, else to
  // the first host name in byte order.
  std::map<std::string, size_t> owner;
  for (size_t i = 0; i < host.size(); i++) {
    std::string form;
    if (!host_name_is_83(host[i], &form)) continue;
    auto [it, fresh] = owner.emplace(form, i);
    if (fresh) continue;
    const std::string& held = host[it->second];
    // "Readme.txt" beats "readme.txt" because "R" sorts before "r", and "README.TXT" beats both,
    // whatever order they come in.
    bool better = host[i] == form || (held != form && host[i] < held);
    if (better) it->second = i;
  }
  std::set<std::string> taken;
  for (auto& [form, i] : owner) {
    result[i] = form;
    // Real 8.3 names are entered before any alias is tried, so an alias cannot take a name that a
    // file truly has.
    taken.insert(form);
  }
  // Aliases for the rest, host names in byte order.
  std::vector<size_t> rest;
  for (size_t i = 0; i < host.size(); i++)
    if (result[i].empty()) rest.push_back(i);
  // Sorted so that the order in which the directory was listed does not decide who gets a
  // contested alias.
  std::sort(rest.begin(), rest.end(), [&](size_t a, size_t b) { return host[a] < host[b]; });
  for (size_t i : rest) {
    for (uint32_t bump = 0;; bump++) {
      std::string alias = host_alias(host[i], bump);
      if (taken.insert(alias).second) {
        result[i] = alias;
        break;
      }
    }
  }
  return result;
}

std::string host_name_for(std::string_view dos_name) { return cp437_to_utf8(dos_name); }

bool fcb_pattern(std::string_view typed, FcbName* out) {
  std::string norm;
  if (!dos_normalise(typed, &norm, true)) return false;
  out->fill(' ');
  size_t dot = norm.find('.');
  auto put = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; i++) {
      if (part[i] == '*') {
        for (size_t j = i; j < width; j++) (*out)[at + j] = '?';
        return;
      }
      (*out)[at + i] = part[i];
    }
  };
  put(std::string_view(norm).substr(0, dot), 0, 8);
  // Without a dot the extension stays blank, so "*" matches only names that have none, unlike
  // "*.*".
  if (dot != std::string::npos) put(std::string_view(norm).substr(dot + 1), 8, 3);
  return true;
}

FcbName fcb_of(std::string_view dos_name) {
  FcbName f;
  f.fill(' ');
  // Split at the dot like other names, these two would lose their dots and come out blank.
  if (dos_name == "." || dos_name == "..") {
    for (size_t i = 0; i < dos_name.size(); i++) f[i] = '.';
    return f;
  }
  size_t dot = dos_name.find('.');
  std::string_view name = dos_name.substr(0, dot);
  for (size_t i = 0; i < name.size() && i < 8; i++) f[i] = name[i];
  if (dot != std::string_view::npos) {
    std::string_view ext = dos_name.substr(dot + 1);
    for (size_t i = 0; i < ext.size() && i < 3; i++) f[8 + i] = ext[i];
  }
  return f;
}

bool fcb_match(const FcbName& pattern, const FcbName& name) {
  for (size_t i = 0; i < pattern.size(); i++)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool separator(char c) { return std::string_view(":.;,=+").find(c) != std::string_view::npos; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// One field of `width` characters from `at`: characters past the width
// are passed over up to the end of the field.
size_t parse_field(std::string_view text, size_t at, uint8_t* field, size_t width) {
  for (size_t i = 0; at < text.size(); at++) {
    char c = upper(text[at]);
    if (c != '*' && c != '?' && !dos_name_char(uint8_t(c))) break;
    // After "*" the field is full, so later characters are only passed over.
    if (c == '*')
      for (; i < width; i++) field[i] = '?';
    else if (i < width)
      field[i++] = uint8_t(c);
  }
  return at;
}

}  // namespace

size_t parse_fcb_name(std::string_view text, size_t at, uint8_t out[kFcbNameBytes]) {
  out[0] = 0;
  std::fill(out + 1, out + kFcbNameBytes, uint8_t(' '));
  while (at < text.size() && blank(text[at])) at++;
  // One separator at most is skipped; a second one ends the parse with blank fields.
  if (at < text.size() && separator(text[at]))
    for (at++; at < text.size() && blank(text[at]); at++) {
    }
  if (at + 1 < text.size() && text[at + 1] == ':' && upper(text[at]) >= 'A' && upper(text[at]) <= 'Z') {
    out[0] = uint8_t(upper(text[at]) - 'A' + 1);
    at += 2;
  }
  at = parse_field(text, at, out + 1, 8);
  if (at < text.size() && text[at] == '.') at = parse_field(text, at + 1, out + 9, 3);
  return at;
}

}  // namespace qel
