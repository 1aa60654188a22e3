// A program file read and checked in host memory before anything of the
// running program is released, so that a bad file loses nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "startup/program_file.h"

namespace qel {

struct ModuleImage {
  uint16_t statement_count = 0;        // S
  std::vector<uint8_t> code;           // C bytes
  std::vector<uint8_t> statements;     // 6 * (S + 1) bytes, or none when S is 0
};

enum class ImageStatus {
  ok,
  bad_header,       // the 20 header bytes differ (bit 7 of the first ignored)
  bad_table_tag,    // a table record does not start with "N" and its letter
  bad_code,         // an opcode above 1041, operands running past the code,
                    // or a file that ends inside a record or block
};

struct ProgramImage {
  ImageStatus status = ImageStatus::ok;
  std::string problem;                 // for bad_table_tag and bad_code: what and where
  uint16_t table_counts[kTableCount] = {};
  std::vector<ModuleImage> modules;
};

// Reads the items of a program file in order, as the loader does with the
// file itself: a tag read at the end of the file ends the module list; a
// file that ends anywhere else is bad code.
ProgramImage parse_program(const std::vector<uint8_t>& file);

// The quick test made before loading: the first line of the file (at most
// 199 bytes, up to and including a line feed) matches the header in its
// bytes 1 to 19.
bool quick_header_test(const std::vector<uint8_t>& file);

// Checks the instruction stream of one module: every opcode word names an
// opcode and every instruction's operands lie within the code.
bool check_code(const std::vector<uint8_t>& code, std::string* problem);

// Thrown by OP_RUN_FILE with the program it read, to replace the running
// one once the machine and host stacks are unwound.
struct ReplaceProgram {
  ProgramImage image;
};

// Replaces the loaded program by the image: releases the old one, sizes
// the symbol tables and builds the modules (-8 and 122 on failure).
void install_program(const ProgramImage& image);

}  // namespace qel
