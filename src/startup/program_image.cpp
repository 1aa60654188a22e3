#include "startup/program_image.h"

#include <algorithm>
#include <cstring>

#include "machine/opcodes.h"

namespace qel {

namespace {

// Reads front to back; past the end every byte reads as FFh (what a
// character read at end of file gives) and blocks come back short.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& f) : f_(f) {}
  int byte() { return pos_ < f_.size() ? f_[pos_++] : -1; }
  uint16_t word() {
    int lo = byte(), hi = byte();
    return uint16_t((lo & 0xFF) | (hi & 0xFF) << 8);
  }
  // Reads n bytes into out (resized to n, the missing tail zero).
  void block(std::vector<uint8_t>& out, size_t n) {
    out.assign(n, 0);
    size_t have = std::min(n, f_.size() - std::min(pos_, f_.size()));
    if (have) std::memcpy(out.data(), f_.data() + pos_, have);
    pos_ += have;
  }
  void skip(size_t n) { pos_ = std::min(f_.size(), pos_ + n); }
  // The next two bytes as a tag; false at the end of the file.
  bool tag(char* a, char* b) {
    int x = byte(), y = byte();
    *a = char(x);
    *b = char(y);
    return x >= 0 && y >= 0;
  }
  // A line read of at most max bytes, stopping after a line feed.
  std::vector<uint8_t> line(size_t max) {
    std::vector<uint8_t> l;
    while (l.size() < max && pos_ < f_.size()) {
      l.push_back(f_[pos_++]);
      if (l.back() == 0x0A) break;
    }
    return l;
  }

 private:
  const std::vector<uint8_t>& f_;
  size_t pos_ = 0;
};

bool is_module_tag(char a, char b) { return a == 'P' && (b == 'R' || b == 'S'); }

uint16_t word_at(const std::vector<uint8_t>& code, size_t pos) { return uint16_t(code[pos] | code[pos + 1] << 8); }

}  // namespace

bool quick_header_test(const std::vector<uint8_t>& file) {
  Reader r(file);
  std::vector<uint8_t> line = r.line(199);
  if (line.size() < size_t(kHeaderSize)) return false;
  return std::memcmp(line.data() + 1, kHeader + 1, kHeaderSize - 1) == 0;
}

bool check_code(const std::vector<uint8_t>& code, std::string* problem) {
  size_t c = code.size(), pos = 0;
  while (pos < c) {
    if (pos + 2 > c) {
      *problem = "instruction at " + std::to_string(pos) + " runs past the end of the code";
      return false;
    }
    uint16_t op = word_at(code, pos);
    if (op >= kOpcodeCount) {
      *problem = "word " + std::to_string(op) + " at " + std::to_string(pos) + " is not an opcode";
      return false;
    }
    int8_t count = op_info[op].operands;
    size_t length_at = pos + 2 + (count == -2 ? 4 : 0);  // where a counted block's length is
    if (count < 0 && length_at + 2 > c) {
      *problem = "operands of opcode " + std::to_string(op) + " at " + std::to_string(pos) + " run past the end of the code";
      return false;
    }
    uint16_t length = count < 0 ? word_at(code, length_at) : 0;
    size_t next = pos + 2 + 2 * size_t(operand_words(count, length, length));
    if (next > c) {
      *problem = "operands of opcode " + std::to_string(op) + " at " + std::to_string(pos) + " run past the end of the code";
      return false;
    }
    pos = next;
  }
  return true;
}

ProgramImage parse_program(const std::vector<uint8_t>& file) {
  ProgramImage image;
  Reader r(file);
  std::vector<uint8_t> header = r.line(kHeaderSize);
  if (!header.empty()) header[0] &= 0x7F;
  if (header.size() != size_t(kHeaderSize) || std::memcmp(header.data(), kHeader, kHeaderSize) != 0) {
    image.status = ImageStatus::bad_header;
    return image;
  }
  for (int i = 0; i < kTableCount; i++) {
    int n = r.byte(), letter = r.byte();
    if (n != 'N' || letter != 'A' + i) {
      image.status = ImageStatus::bad_table_tag;
      return image;
    }
    image.table_counts[i] = r.word();
    r.skip(r.word());
  }
  char a, b;
  bool more = r.tag(&a, &b);
  if (more && a == 'D' && b == 'T') {
    r.skip(kDtBlockSize);
    more = r.tag(&a, &b);
  }
  while (more && is_module_tag(a, b)) {
    ModuleImage m;
    m.statement_count = r.word();
    uint16_t code_length = r.word();
    uint16_t extra = r.word();
    r.block(m.code, code_length);
    r.skip(extra);
    if (m.statement_count) r.block(m.statements, size_t(kStatementEntrySize) * (m.statement_count + 1u));
    if (!check_code(m.code, &image.problem)) {
      image.problem = "module " + std::to_string(image.modules.size() + 1) + ": " + image.problem;
      image.status = ImageStatus::bad_code;
      return image;
    }
    image.modules.push_back(std::move(m));
    more = r.tag(&a, &b);
  }
  return image;
}

}  // namespace qel
