/*
 * Checks environment variables against a table of rules, each holding either a null-ended list of
 * words or a test function. The check walks the table in order and stops at the first value its
 * rule refuses; a variable that is unset or empty passes. Only a message comes out: the parsed
 * numbers are not kept.
 */
#include "host/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qel {

namespace {

bool one_of(const char* value, const char* const* names) {
  for (; *names; names++)
    if (std::strcmp(value, *names) == 0) return true;
  return false;
}

// A whole decimal number from `low` up.
bool number_from(const char* value, unsigned long long low) {
  if (!*value) return false;
  // Digits only: strtoull would also take leading spaces and a sign, and turn "-1" into a huge
  // value that passes the range test.
  for (const char* p = value; *p; p++)
    if (*p < '0' || *p > '9') return false;
  // strtoull reports overflow through errno and leaves it alone on success, so an older error must
  // be cleared first.
  errno = 0;
  unsigned long long v = std::strtoull(value, nullptr, 10);
  return errno == 0 && v >= low;
}

struct Rule {
  const char* name;
  const char* values;              // for the message
  // Each rule sets just one of choices and valid; the other is null.
  const char* const* choices;      // or
  bool (*valid)(const char*);
};

const char* const kDisplays[] = {"auto", "window", "terminal", "none", nullptr};
const char* const kScales[] = {"smooth", "integer", nullptr};
const char* const kCharsets[] = {"utf-8", "cp437", nullptr};
const char* const kClocks[] = {"host", "virtual", nullptr};
const char* const kAdapters[] = {"vga", "ega", "ega-mono", "cga", "hercules", "mda", nullptr};
const char* const kSwitches[] = {"on", "off", "1", "0", nullptr};

const Rule kRules[] = {
    {"QEL_DISPLAY", "auto, window, terminal or none", kDisplays, nullptr},
    {"QEL_ADAPTER", "vga, ega, ega-mono, cga, hercules or mda", kAdapters, nullptr},
    {"QEL_SCALE", "smooth or integer", kScales, nullptr},
    {"QEL_CHARSET", "utf-8 or cp437", kCharsets, nullptr},
    {"QEL_CLOCK", "host or virtual", kClocks, nullptr},
    {"QEL_FUSE", "on or off", kSwitches, nullptr},
    {"QEL_WINDOW_SIZE", "WxH, 64x48 to 16384x16384 pixels",
     nullptr, [](const char* v) { int w, h; return parse_window_size(v, &w, &h); }},
    {"QEL_CLOCK_START", "a number of ticks, 0 or more", nullptr, [](const char* v) { return number_from(v, 0); }},
    {"QEL_SPEED", "a number of statements a second, 1 or more", nullptr, [](const char* v) { return number_from(v, 1); }},
    {"QEL_FAIL_ALLOC", "a number, 0 or more", nullptr, [](const char* v) { return number_from(v, 0); }},
    {"QEL_EMS", "a number of kilobytes, 0 to 32768", nullptr,
     [](const char* v) { return number_from(v, 0) && std::strtoull(v, nullptr, 10) <= 32768; }},
};

}  // namespace

bool parse_window_size(const char* s, int* w, int* h) {
  char rest;
  // The %c catches trailing text: "800x600" converts two items and passes, "800x600a" converts
  // three and fails. A null s is refused before sscanf, so a getenv result can be passed directly.
  return s && std::sscanf(s, "%dx%d%c", w, h, &rest) == 2 && *w >= 64 && *h >= 48 && *w <= 16384 && *h <= 16384;
}

std::string check_settings() {
  for (const Rule& r : kRules) {
    const char* value = std::getenv(r.name);
    if (!value || !*value) continue;  // not set: the default
    if (r.choices ? one_of(value, r.choices) : r.valid(value)) continue;
    return std::string(r.name) + "=" + value + " is not known: " + r.name + " takes " + r.values;
  }
  return "";
}

}  // namespace qel
