/*
 * Converts between the bytes of a program file and a QelFile. write_qel puts out the header, 22
 * table records, the optional DT block, the modules and the tail; read_qel takes them in the same
 * order through a Cursor, checking that each item is there before taking it. automatic_statements
 * is separate: it derives a statement table from code alone.
 */
#include "qel_file.h"

#include <cstring>

#include "machine/opcodes.h"
#include "startup/program_file.h"

namespace qel {

QelFile::QelFile() { std::memcpy(header, kHeader, sizeof header); }

namespace {

// Low byte first: 0x1234 goes out as 34 12. Cursor::word reads it back the same way.
void put_word(std::vector<uint8_t>& out, uint16_t w) {
  out.push_back(uint8_t(w));
  out.push_back(uint8_t(w >> 8));
}
void put_bytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }

// A read position over bytes it does not own, so the vector must outlive it. The reading methods
// check nothing themselves: ask have() first.
class Cursor {
 public:
  explicit Cursor(const std::vector<uint8_t>& b) : b_(b) {}
  // Subtracting keeps a large n from overflowing a sum; it relies on pos_ not passing the end.
  bool have(size_t n) const { return b_.size() - pos_ >= n; }
  uint8_t byte() { return b_[pos_++]; }
  uint16_t word() {
    uint16_t w = uint16_t(b_[pos_] | b_[pos_ + 1] << 8);
    pos_ += 2;
    return w;
  }
  std::vector<uint8_t> take(size_t n) {
    std::vector<uint8_t> r(b_.begin() + long(pos_), b_.begin() + long(pos_ + n));
    pos_ += n;
    return r;
  }
  size_t pos() const { return pos_; }
  std::vector<uint8_t> rest() { return take(b_.size() - pos_); }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<uint8_t> write_qel(const QelFile& f) {
  std::vector<uint8_t> out(f.header, f.header + 20);
  for (int i = 0; i < 22; i++) {
    out.push_back('N');
    out.push_back(uint8_t('A' + i));
    put_word(out, f.tables[i].count);
    put_word(out, uint16_t(f.tables[i].data.size()));
    put_bytes(out, f.tables[i].data);
  }
  if (f.has_dt) {
    out.push_back('D');
    out.push_back('T');
    put_bytes(out, f.dt);
  }
  for (const QelModule& m : f.modules) {
    out.push_back('P');
    out.push_back(uint8_t(m.tag));
    put_word(out, m.statement_count);
    put_word(out, uint16_t(m.code.size()));
    put_word(out, uint16_t(m.extra.size()));
    put_bytes(out, m.code);
    put_bytes(out, m.extra);
    put_bytes(out, m.statements);
  }
  put_bytes(out, f.tail);
  return out;
}

// Expects a fresh QelFile, since modules are appended and has_dt is only ever set. After a failure
// f holds the parts read so far.
bool read_qel(const std::vector<uint8_t>& bytes, QelFile* f, std::string* error) {
  Cursor c(bytes);
  auto fail = [&](const std::string& why) {
    *error = why + " at byte " + std::to_string(c.pos());
    return false;
  };
  if (!c.have(20)) return fail("file too short for the header");
  std::vector<uint8_t> h = c.take(20);
  std::memcpy(f->header, h.data(), 20);
  for (int i = 0; i < 22; i++) {
    if (!c.have(6)) return fail("table records cut short");
    uint8_t n = c.byte(), letter = c.byte();
    if (n != 'N' || letter != 'A' + i) return fail(std::string("expected the record of table ") + char('A' + i));
    f->tables[i].count = c.word();
    uint16_t length = c.word();
    if (!c.have(length)) return fail("table data cut short");
    f->tables[i].data = c.take(length);
  }
  if (c.have(2) && bytes[c.pos()] == 'D' && bytes[c.pos() + 1] == 'T') {
    c.take(2);
    if (!c.have(kDtBlockSize)) return fail("DT block cut short");
    f->has_dt = true;
    f->dt = c.take(kDtBlockSize);
  }
  // Any other pair of bytes ends the modules, and all that follows is kept unchanged as the tail.
  while (c.have(2) && bytes[c.pos()] == 'P' && (bytes[c.pos() + 1] == 'R' || bytes[c.pos() + 1] == 'S')) {
    QelModule m;
    c.byte();
    m.tag = char(c.byte());
    if (!c.have(6)) return fail("module header cut short");
    m.statement_count = c.word();
    uint16_t code_length = c.word(), extra = c.word();
    if (!c.have(size_t(code_length) + extra)) return fail("module code cut short");
    m.code = c.take(code_length);
    m.extra = c.take(extra);
    if (m.statement_count) {
      // One entry more than the count, for the end of the code: 2 statements take 3 entries, 18
      // bytes. A count of 0 has no table at all.
      size_t n = size_t(kStatementEntrySize) * (m.statement_count + 1u);
      if (!c.have(n)) return fail("statement table cut short");
      m.statements = c.take(n);
    }
    f->modules.push_back(std::move(m));
  }
  f->tail = c.rest();
  return true;
}

std::vector<uint8_t> automatic_statements(const std::vector<uint8_t>& code, uint16_t* count) {
  std::vector<uint8_t> table;
  size_t pos = 0;
  *count = 0;
  auto entry = [&](size_t offset) {
    put_word(table, uint16_t(offset));
    table.insert(table.end(), 4, 0);
  };
  while (pos + 2 <= code.size()) {
    uint16_t op = uint16_t(code[pos] | code[pos + 1] << 8);
    // The length of an unknown opcode is not known, so the walk ends here and later markers are
    // not counted.
    if (op >= kOpcodeCount) break;
    if (op == Op::OP_STATEMENT) {
      entry(pos);
      ++*count;
    }
    int8_t n = op_info[op].operands;
    size_t at = pos + 2 + (n == -2 ? 4 : 0);
    uint16_t length = (n < 0 && at + 2 <= code.size()) ? uint16_t(code[at] | code[at + 1] << 8) : 0;
    pos += 2 + 2 * size_t(operand_words(n, length, length));
  }
  // Without markers there is no end entry either. Markers at 0 and 6 in 10 bytes of code give
  // entries 0, 6 and 10, and a count of 2.
  if (*count == 0) return {};
  entry(code.size());
  return table;
}

}  // namespace qel
