// A program file as a structure, for the assembler and the disassembler:
// reading and writing it are exact inverses for every file that read_qel
// accepts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

struct QelTable {
  uint16_t count = 0;
  std::vector<uint8_t> data;  // the bytes after the record, not interpreted
};

struct QelModule {
  char tag = 'R';                   // "PR" or "PS"
  uint16_t statement_count = 0;     // S
  std::vector<uint8_t> code;
  std::vector<uint8_t> extra;       // the X block
  std::vector<uint8_t> statements;  // 6 * (S + 1) bytes when S is not 0
};

struct QelFile {
  uint8_t header[20];
  QelTable tables[22];
  bool has_dt = false;
  std::vector<uint8_t> dt;           // 26 bytes
  std::vector<QelModule> modules;
  std::vector<uint8_t> tail{'E', 'P'};  // everything after the last module

  QelFile();
};

std::vector<uint8_t> write_qel(const QelFile& f);

// Fails (with a reason) on a file that does not hold every item whole.
bool read_qel(const std::vector<uint8_t>& bytes, QelFile* f, std::string* error);

// The statement table the assembler makes: one entry per statement marker
// at the marker's offset, and a last one at the end of the code.
std::vector<uint8_t> automatic_statements(const std::vector<uint8_t>& code, uint16_t* count);

}  // namespace qel
