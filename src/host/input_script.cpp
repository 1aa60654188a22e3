/*
 * Turns script text into one flat list of steps in playing order. parse_input_script cuts the text
 * into lines and passes each one, without its indentation, to parse_line, which picks a branch by
 * the first word and appends the steps. They go straight into the caller's vector, so steps from
 * before a bad line are still there when parsing fails.
 */
#include "host/input_script.h"

#include <strings.h>

#include <cstdlib>
#include <sstream>

#include "pc/cp437.h"
#include "host/key_codes.h"

namespace qel {

namespace {

// Appends the keys of UTF-8 text; characters code page 437 lacks are skipped.
void add_text(const std::string& text, std::vector<ScriptStep>* steps) {
  // next_utf8 moves i past the character it reads, so the loop has no step of its own.
  for (size_t i = 0; i < text.size();) {
    int c = unicode_to_cp437(next_utf8(text, &i));
    if (c >= 0) steps->push_back({ScriptStep::Key, key_for_char(uint8_t(c))});
  }
}

bool parse_button(const std::string& word, int* button) {
  static const char* const kNames[] = {"left", "right", "middle"};
  for (int b = 0; b < 3; b++)
    if (strcasecmp(word.c_str(), kNames[b]) == 0) return *button = b, true;
  return false;
}

bool parse_mods(const std::string& word, uint8_t* mods) {
  *mods = 0;
  if (strcasecmp(word.c_str(), "none") == 0) return true;
  std::stringstream parts(word);
  std::string part;
  while (std::getline(parts, part, '+')) {
    // A bare Shift counts as the left key. An empty piece, as in Shift++Alt, matches no name and
    // fails.
    if (strcasecmp(part.c_str(), "Shift") == 0) *mods |= kModShift | kModLeftShift;
    else if (strcasecmp(part.c_str(), "Ctrl") == 0) *mods |= kModCtrl;
    else if (strcasecmp(part.c_str(), "Alt") == 0) *mods |= kModAlt;
    else return false;
  }
  return *mods != 0;
}

bool parse_number(const std::string& word, long* value) {
  if (word.empty()) return false;
  char* end;
  *value = std::strtol(word.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so 18x fails here. A sign is accepted: -5
  // passes, and wait turns negatives away itself.
  return *end == 0;
}

// One line's steps; false if the line is not understood.
bool parse_line(const std::string& line, std::vector<ScriptStep>* steps) {
  size_t space = line.find(' ');
  std::string verb = line.substr(0, space);
  // Just one space is cut off, so for type and line any further spaces belong to the text and are
  // typed.
  std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  std::vector<std::string> words;
  std::stringstream in(rest);
  for (std::string w; in >> w;) words.push_back(w);
  ScriptStep s{ScriptStep::Key};
  long a, b;
  if (verb == "type" || verb == "line") {
    add_text(rest, steps);
    if (verb == "line") steps->push_back({ScriptStep::Key, key_for_char('\r')});
    return true;
  }
  if (verb == "key") {
    if (words.empty()) return false;
    for (const std::string& w : words) {
      if (!key_from_name(w, &s.key)) return false;
      steps->push_back(s);
    }
    return true;
  }
  if (verb == "wait") {
    if (words.size() != 1 || !parse_number(words[0], &a) || a < 0) return false;
    s.kind = ScriptStep::Wait;
    s.ticks = uint32_t(a);
  } else if (verb == "mouse") {
    if (words.size() != 2 || !parse_number(words[0], &a) || !parse_number(words[1], &b)) return false;
    s.kind = ScriptStep::Mouse;
    s.x = int(a);
    s.y = int(b);
  } else if (verb == "press" || verb == "release" || verb == "click") {
    if (words.size() != 1 || !parse_button(words[0], &s.button)) return false;
    s.kind = verb == "release" ? ScriptStep::Release : ScriptStep::Press;
    // A click becomes two steps: the press is added here, the release by the push at the end.
    if (verb == "click") {
      steps->push_back(s);
      s.kind = ScriptStep::Release;
    }
  } else if (verb == "hold") {
    if (words.size() != 1 || !parse_mods(words[0], &s.mods)) return false;
    s.kind = ScriptStep::Hold;
  } else if (verb == "break" || verb == "close" || verb == "snapshot") {
    if (!words.empty()) return false;
    s.kind = verb == "break" ? ScriptStep::Break : verb == "close" ? ScriptStep::Close : ScriptStep::Snapshot;
  } else {
    return false;
  }
  steps->push_back(s);
  return true;
}

}  // namespace

bool parse_input_script(const std::string& text, std::vector<ScriptStep>* steps, std::string* error) {
  std::stringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only leading blanks are dropped, so a space at the end of a type line is typed. Skipped
    // lines still raise number, which keeps error messages in step with the file.
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    if (!parse_line(line.substr(first), steps)) {
      *error = "line " + std::to_string(number) + ": " + line.substr(first);
      return false;
    }
  }
  return true;
}

}  // namespace qel
