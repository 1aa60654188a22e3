/*
 * Parses a program file held in memory into an image of table counts and modules, and checks that
 * each module's code can be walked instruction by instruction. A Reader moves forward through the
 * bytes; parse_program asks it whether a block fits before taking it, passes each module's code to
 * check_code, and adds the module only when that succeeds. The first problem ends the parse, and
 * the status in the image tells the caller which kind it was.
 */
#include "startup/program_image.h"

#include <algorithm>
#include <cstring>

#include "machine/opcodes.h"

namespace qel {

namespace {

// Reads front to back.  The parser asks `has` before each block, so only a
// tag can be read at the end of the file: its bytes then read as -1.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& f) : f_(f) {}
  int byte() { return pos_ < f_.size() ? f_[pos_++] : -1; }
  uint16_t word() {
    int lo = byte(), hi = byte();
    return uint16_t((lo & 0xFF) | (hi & 0xFF) << 8);
  }
  size_t position() const { return pos_; }
  // Needs pos_ to be at most the file size, or the unsigned subtraction wraps; asking here before
  // each block or skip keeps it so.
  bool has(size_t n) const { return f_.size() - pos_ >= n; }
  void block(std::vector<uint8_t>& out, size_t n) {
    out.assign(f_.begin() + long(pos_), f_.begin() + long(pos_ + n));
    pos_ += n;
  }
  void skip(size_t n) { pos_ += n; }
  // The next two bytes as a tag; false at the end of the file.
  bool tag(char* a, char* b) {
    int x = byte(), y = byte();
    *a = char(x);
    *b = char(y);
    // Tested as ints, because a 0xFF byte may equal -1 once converted to char.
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

// Ignores the first byte altogether, where parse_program ignores only its top bit, so a file that
// passes here can still be refused there.
bool quick_header_test(const std::vector<uint8_t>& file) {
  Reader r(file);
  std::vector<uint8_t> line = r.line(199);
  if (line.size() < size_t(kHeaderSize)) return false;
  return std::memcmp(line.data() + 1, kHeader + 1, kHeaderSize - 1) == 0;
}

// Accepts code only if its last instruction ends exactly at the last byte; empty code passes. The
// loader's translate walks the same way without bounds checks and relies on this.
bool check_code(const std::vector<uint8_t>& code, std::string* problem) {
  size_t c = code.size(), pos = 0;
  while (pos < c) {
    if (pos + 2 > c) {
      *problem = "instruction at " + std::to_string(pos) + " runs past the end of the code";
      return false;
    }
    uint16_t op = word_at(code, pos);
    // Must come before op_info is indexed with the word.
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
    // Added up in size_t, so a large block length cannot wrap round to a position inside the code.
    size_t next = pos + 2 + 2 * size_t(operand_words(count, length, length));
    if (next > c) {
      *problem = "operands of opcode " + std::to_string(op) + " at " + std::to_string(pos) + " run past the end of the code";
      return false;
    }
    pos = next;
  }
  return true;
}

namespace {

// Ends the parse with a problem and the file position of the item it is in.
ProgramImage& fail(ProgramImage& image, ImageStatus status, const std::string& what, size_t at,
                   const char* place = "at byte ") {
  image.status = status;
  image.problem = what + " (" + place + std::to_string(at) + " of the file)";
  // A failed image keeps no modules, not even those already checked.
  image.modules.clear();
  return image;
}

std::string module_name(const ProgramImage& image) { return "module " + std::to_string(image.modules.size() + 1); }

}  // namespace

ProgramImage parse_program(const std::vector<uint8_t>& file) {
  ProgramImage image;
  Reader r(file);
  std::vector<uint8_t> header = r.line(kHeaderSize);
  // The top bit of the first byte is ignored: 0xD1 counts as 'Q', 0x51.
  if (!header.empty()) header[0] &= 0x7F;
  if (header.size() != size_t(kHeaderSize) || std::memcmp(header.data(), kHeader, kHeaderSize) != 0) {
    image.status = ImageStatus::bad_header;
    return image;
  }
  for (int i = 0; i < kTableCount; i++) {
    std::string record = std::string("table record ") + char('A' + i);
    size_t at = r.position();
    if (!r.has(6)) return fail(image, ImageStatus::bad_code, "the file ends inside " + record, at);
    int n = r.byte(), letter = r.byte();
    if (n != 'N' || letter != 'A' + i)
      return fail(image, ImageStatus::bad_table_tag, record + " does not start with N" + char('A' + i), at);
    image.table_counts[i] = r.word();
    uint16_t length = r.word();
    if (!r.has(length)) return fail(image, ImageStatus::bad_code, "the file ends inside the data of " + record, at);
    r.skip(length);
  }
  char a, b;
  bool more = r.tag(&a, &b);
  if (more && a == 'D' && b == 'T') {
    if (!r.has(kDtBlockSize))
      return fail(image, ImageStatus::bad_code, "the file ends inside the DT block", r.position() - 2);
    r.skip(kDtBlockSize);
    more = r.tag(&a, &b);
  }
  // Any other tag, or the end of the file, ends the module list.
  while (more && is_module_tag(a, b)) {
    size_t at = r.position() - 2;
    if (!r.has(6))
      return fail(image, ImageStatus::bad_code, "the file ends inside the record of " + module_name(image), at);
    ModuleImage m;
    m.statement_count = r.word();
    uint16_t code_length = r.word();
    uint16_t extra = r.word();
    // The table has one entry more than the count, but none at all for a count of 0: 3 statements
    // take 24 bytes.
    size_t statements = m.statement_count ? size_t(kStatementEntrySize) * (m.statement_count + 1u) : 0;
    // Picks the first part that does not fit, with sizes added up in file order: for 100 bytes of
    // code and 20 extra with 110 bytes left, it is the extra block.
    const char* part = !r.has(code_length)                              ? "code"
                       : !r.has(size_t(code_length) + extra)              ? "extra block"
                       : !r.has(size_t(code_length) + extra + statements) ? "statement table"
                                                                          : nullptr;
    if (part)
      return fail(image, ImageStatus::bad_code,
                  "the file ends inside the " + std::string(part) + " of " + module_name(image), at);
    r.block(m.code, code_length);
    r.skip(extra);
    r.block(m.statements, statements);
    std::string problem;
    // The code follows the 2-byte tag and three words, hence at + 8.
    if (!check_code(m.code, &problem))
      return fail(image, ImageStatus::bad_code, module_name(image) + ": " + problem, at + 8,
                  "its code starts at byte ");
    image.modules.push_back(std::move(m));
    more = r.tag(&a, &b);
  }
  return image;
}

}  // namespace qel
