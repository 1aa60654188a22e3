// qeldis PROGRAM.QEL: prints a program file as assembler source.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "disassembler.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qeldis PROGRAM.QEL\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qeldis: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  qel::QelFile file;
  std::string error;
  if (!qel::read_qel(bytes, &file, &error)) {
    std::fprintf(stderr, "qeldis: %s: not a whole program file: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::string text = qel::disassemble(file);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
