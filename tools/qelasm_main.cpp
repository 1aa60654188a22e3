// qelasm SOURCE [-o OUTPUT.QEL]: assembles a program source into a program file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "assembler.h"

int main(int argc, char** argv) {
  std::string source_name, output;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (source_name.empty() && (a == "-" || a[0] != '-')) source_name = a;
    else {
      std::fprintf(stderr, "usage: qelasm SOURCE [-o OUTPUT.QEL]\n");
      return 2;
    }
  }
  if (source_name.empty()) {
    std::fprintf(stderr, "usage: qelasm SOURCE [-o OUTPUT.QEL]\n");
    return 2;
  }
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
    size_t slash = source_name.find_last_of('/');
    size_t dot = source_name.find_last_of('.');
    output = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? source_name.substr(0, dot) : source_name) + ".QEL";
  }
  qel::QelFile file;
  std::string error;
  if (!qel::assemble(text, source_name == "-" ? "<stdin>" : source_name, &file, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes = qel::write_qel(file);
  std::ofstream out(output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "qelasm: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
