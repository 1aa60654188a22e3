/*
 * Turns load, link and run failures into single lines on standard error. Each report function
 * builds its text and hands it to say(); link and run errors also pass a module and offset to
 * listing_note, which looks up the source line in an assembler listing. That listing is read when
 * first needed and kept until its path changes. Without a usable listing the messages simply lack
 * the source line.
 */
#include "startup/diagnostics.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/errors.h"
#include "machine/machine.h"
#include "pc/host_files.h"
#include "startup/modules.h"
#include "startup/start_up.h"

namespace qel {

namespace {

void say(const std::string& line) {
  // Output the program has already written to stdout goes out first, so the message follows it
  // when both streams share a terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "qelrun: %s\n", line.c_str());
}

// The listing qelasm writes (-l): comment lines start with ";", the first
// names the source ("; qelasm listing of NAME"); every other line is
// "MODULE OFFSET LINE<tab>SOURCE TEXT", one per instruction.
struct Listing {
  std::string source;
  struct Entry {
    int module;
    unsigned offset;
    int line;
    std::string text;
  };
  std::vector<Entry> entries;
};

Listing read_listing(const std::string& path) {
  Listing listing;
  std::vector<uint8_t> bytes;
  // A missing or unreadable listing is no error: the empty result makes listing_note return an
  // empty string.
  if (path.empty() || !read_program_file(path, &bytes)) return listing;
  std::string text(bytes.begin(), bytes.end());
  const std::string kHead = "; qelasm listing of ";
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.compare(0, kHead.size(), kHead) == 0) listing.source = line.substr(kHead.size());
    if (line.empty() || line[0] == ';') continue;
    Listing::Entry e;
    int used = 0;
    // %n does not count towards the result, so 3 means all three numbers were read; `used` then
    // marks where the source text begins. Lines of another shape are skipped.
    if (std::sscanf(line.c_str(), "%d %u %d%n", &e.module, &e.offset, &e.line, &used) != 3) continue;
    size_t from = line.find_first_not_of(" \t", size_t(used));
    e.text = from == std::string::npos ? "" : line.substr(from);
    listing.entries.push_back(std::move(e));
  }
  return listing;
}

std::string listing_path() {
  if (const char* p = std::getenv("QEL_LISTING"); p && *p) return p;
  if (program_name.empty()) return "";
  std::string name = default_extension(program_name, ".QEL");
  size_t dot = name.find_last_of('.'), slash = name.find_last_of("/\\:");
  // A dot before the last separator belongs to a directory name and must not be cut at.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  return name + ".LST";
}

}  // namespace

std::string listing_note(int module, uint16_t offset) {
  static std::string cached_path;
  static Listing listing;
  std::string path = listing_path();
  // Only a changed path triggers reading, so a listing rewritten under the same name during the
  // run is not noticed.
  if (path != cached_path) {
    cached_path = path;
    listing = read_listing(path);
  }
  const Listing::Entry* best = nullptr;
  for (const Listing::Entry& e : listing.entries)
    if (e.module == module && e.offset <= offset && (!best || e.offset >= best->offset)) best = &e;
  if (!best) return "";
  std::string where = "line " + std::to_string(best->line) + (listing.source.empty() ? "" : " of " + listing.source);
  return " (" + where + ": " + best->text + ")";
}

void report_unreadable(const std::string& file, int error_number) {
  say(file + (error_number == ENOENT ? ": no such file" : ": cannot be read: " + std::string(std::strerror(error_number))));
}

void report_not_a_program(const std::string& file) {
  say(file + " is not a QEL-BASIC program: its first line lacks the signature \"QEL-BASIC MS-DOS\"");
}

void report_bad_header(const std::string& file) {
  say(file + ": the header is not that of a QEL-BASIC PC program");
}

void report_bad_code(const std::string& file, const std::string& problem) { say(file + ": " + problem); }

void report_link_failure(const LinkResult& failure) {
  say("link error " + std::to_string(failure.code) + " in module " + std::to_string(failure.module) + " at offset " +
      std::to_string(failure.position) + ": " + link_error_text(failure.code) +
      listing_note(failure.module, failure.position) + "; the program is not run");
}

void report_run_error(int code) {
  std::string line = "error " + std::to_string(code);
  if (const char* text = error_text(code)) line += std::string(" \"") + text + "\"";
  // A break leaves no error position; it stopped where the machine is.
  bool stopped = int8_t(code) == int8_t(kErrStopped);
  uint16_t seg = stopped ? M.code_seg : errors.position_seg;
  uint16_t at = stopped ? M.current_statement : errors.position_off;
  int module = module_number(seg);
  if (module > 0) {
    // The position steps back one word, so 10 is reported as 8; below 2 it becomes 0 instead of
    // wrapping to a huge offset.
    uint16_t statement = at >= 2 ? uint16_t(at - 2) : 0;
    line += " in module " + std::to_string(module) + " at offset " + std::to_string(statement) +
            listing_note(module, statement);
  }
  say(line);
}

}  // namespace qel
