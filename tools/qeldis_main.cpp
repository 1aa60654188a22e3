// qeldis [--offsets] PROGRAM.QEL: prints a program file as assembler source.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "disassembler.h"

namespace {

const char* const kHelp =
    "qeldis: prints a QEL-BASIC program file as assembler source.\n"
    "\n"
    "  qeldis [--offsets] PROGRAM.QEL\n"
    "\n"
    "  --offsets, -a   end every code line with a comment giving its byte\n"
    "                  offset in the module, as qelrun's messages and\n"
    "                  QEL_TRACE name places\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "qelasm turns the text back into the same file, byte for byte.\n";

}  // namespace

// Text goes to standard output and messages to standard error, so the output can be redirected
// straight into a source file.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kHelp, stdout), 0;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return std::printf("qeldis %s\n", QEL_VERSION), 0;
  bool offsets = argc == 3 && (std::strcmp(argv[1], "--offsets") == 0 || std::strcmp(argv[1], "-a") == 0);
  // offsets counts as 0 or 1, so the path must be the last of one or two arguments. A last
  // argument with a leading dash is refused, which catches unknown options.
  if (argc != 2 + offsets || argv[argc - 1][0] == '-') {
    std::fprintf(stderr, "usage: qeldis [--offsets] PROGRAM.QEL\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qeldis: cannot read %s\n", path);
    return 1;
  }
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  qel::QelFile file;
  std::string error;
  // The whole file is parsed before any text is made, so a file cut short prints its reason and
  // byte position and no partial source.
  if (!qel::read_qel(bytes, &file, &error)) {
    std::fprintf(stderr, "qeldis: %s: not a whole program file: %s\n", path, error.c_str());
    return 1;
  }
  std::string text = qel::disassemble(file, offsets);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
