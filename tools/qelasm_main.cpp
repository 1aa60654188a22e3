// qelasm SOURCE [-o OUTPUT.QEL] [-l LISTING]: assembles a program source
// into a program file, checks its block structure as the link pass will,
// and on request writes a listing of where each instruction went.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "assembler.h"
#include "structure_check.h"

namespace {

const char* const kUsage = "usage: qelasm SOURCE [-o OUTPUT.QEL] [-l LISTING]\n";

const char* const kHelp =
    "qelasm: assembles the text form of a QEL-BASIC program into a program file.\n"
    "\n"
    "  qelasm SOURCE [-o OUTPUT.QEL] [-l LISTING]\n"
    "\n"
    "  SOURCE       the source, or - for standard input\n"
    "  -o FILE      the program file to write (default: SOURCE with the\n"
    "               extension .QEL; needed for standard input)\n"
    "  -l FILE      also writes a listing: the module, offset and source line\n"
    "               of every instruction.  qelrun finds PROGRAM.LST beside\n"
    "               PROGRAM.QEL (or the file QEL_LISTING names) and shows the\n"
    "               source line of a run-time or link error.\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "The block structure (IF and ENDIF, loops, FOR and NEXT, SELECT CASE,\n"
    "procedures, labels) is checked as qelrun's link pass checks it; a source\n"
    "with .unchecked is not.  The source form is described in the manual page\n"
    "qelasm(1) and in assembly.md.\n";

// A failed open leaves the stream in a failed state, so the write does nothing and the result is
// false.
bool write_file(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  return bool(out);
}

// Trailing blanks and carriage returns are dropped, so a source with CR LF line ends lists like
// one with LF alone.
std::vector<std::string> source_lines(const std::string& text) {
  std::vector<std::string> lines;
  // The test is <= so that text after the last newline counts as a line even when empty: "a\n"
  // gives "a" and "", and an empty text gives one empty line.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string listing(const std::string& source_name, const std::string& text, const qel::AssemblyInfo& info) {
  std::vector<std::string> lines = source_lines(text);
  std::string out = "; qelasm listing of " + source_name + "\n; module offset line\tsource\n";
  for (const qel::SourcePosition& p : info.positions) {
    // Line numbers count from 1, the vector from 0. A number past the last line gives an empty
    // text.
    const std::string& line = size_t(p.line) <= lines.size() ? lines[size_t(p.line) - 1] : std::string();
    out += std::to_string(p.module) + " " + std::to_string(p.offset) + " " + std::to_string(p.line) + "\t" + line + "\n";
  }
  return out;
}

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

// Exit codes: 0 for success, 1 when reading, assembling, checking or writing fails, 2 for a wrong
// command line.
int main(int argc, char** argv) {
  // The comma drops the result of the print call and returns 0.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kHelp, stdout), 0;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return std::printf("qelasm %s\n", QEL_VERSION), 0;
  std::string source_name, output, listing_name;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    // An -o or -l without a value fails these tests and, as it begins with a dash, ends in
    // usage(). So does a second source name. When an option is repeated, the last value counts.
    if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (a == "-l" && i + 1 < argc) listing_name = argv[++i];
    else if (source_name.empty() && (a == "-" || a[0] != '-')) source_name = a;
    else return usage();
  }
  if (source_name.empty()) return usage();
  std::string text;
  if (source_name == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(source_name, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qelasm: cannot read %s\n", source_name.c_str());
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (output.empty()) {
    if (source_name == "-") {
      std::fprintf(stderr, "qelasm: -o is needed when the source is standard input\n");
      return 2;
    }
    // A dot counts as the start of an extension only after the last slash: "prog.qas" becomes
    // "prog.QEL", but "lib.d/prog" becomes "lib.d/prog.QEL".
    size_t slash = source_name.find_last_of('/');
    size_t dot = source_name.find_last_of('.');
    output = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? source_name.substr(0, dot) : source_name) + ".QEL";
  }
  std::string shown = source_name == "-" ? "<stdin>" : source_name;
  qel::QelFile file;
  qel::AssemblyInfo info;
  std::string error;
  if (!qel::assemble(text, shown, &file, &error, &info)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  qel::StructureProblem problem;
  // Done before anything is written, so a refused source leaves an existing output file as it was.
  if (!info.unchecked && !qel::check_structure(file, &problem)) {
    // A line of 0 means no source line is known, and the message then carries the name alone:
    // "prog.qas: ..." instead of "prog.qas:12: ...".
    int line = qel::source_line(info.positions, problem.module, problem.position);
    std::fprintf(stderr, "%s%s: %s\n", shown.c_str(), line ? (":" + std::to_string(line)).c_str() : "",
                 problem.message.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes = qel::write_qel(file);
  if (!write_file(output, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "qelasm: cannot write %s\n", output.c_str());
    return 1;
  }
  // Comes after the program file, so when the listing cannot be written the exit code is 1
  // although the program file is already there.
  if (!listing_name.empty()) {
    std::string list = listing(shown, text, info);
    if (!write_file(listing_name, list.data(), list.size())) {
      std::fprintf(stderr, "qelasm: cannot write %s\n", listing_name.c_str());
      return 1;
    }
  }
  return 0;
}
