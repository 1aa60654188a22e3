/*
 * Turns a QelFile into assembler text, leaving out the parts that equal their defaults.
 * disassemble goes through the structure in file order: header, tables, DT block, modules, tail.
 * It hands each module's code to code_lines, which decodes one instruction after another through
 * op_info and falls back to raw .word and .byte lines where no instruction fits. end_line finishes
 * each code line with its optional comment.
 */
#include "disassembler.h"

#include <cstdio>
#include <cstring>

#include "machine/opcodes.h"
#include "startup/program_file.h"

namespace qel {

namespace {

// The end is cut to the size of b, so the default npos means up to the last byte. The bytes 0x0A
// and 0xFF give "0A FF".
std::string hex_bytes(const std::vector<uint8_t>& b, size_t from = 0, size_t to = std::string::npos) {
  std::string s;
  char buf[4];
  to = std::min(to, b.size());
  for (size_t i = from; i < to; i++) {
    std::snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", b[i]);
    s += buf;
  }
  return s;
}

// Quotes and backslashes get a backslash, and bytes outside printable ASCII become hex: byte 13 is
// written \x0D, so a line break in the data cannot split the source line.
std::string quoted(const uint8_t* p, size_t n) {
  std::string s = "\"";
  char buf[8];
  for (size_t i = 0; i < n; i++) {
    uint8_t c = p[i];
    if (c == '"' || c == '\\') {
      s += '\\';
      s += char(c);
    } else if (c >= 32 && c < 127) {
      s += char(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s + "\"";
}

// Opcodes whose first four operand words are a real literal.
bool has_real_literal(int op) {
  return op == Op::OP_PUSH_REAL || (op >= Op::OP_ADD_REAL_LIT && op <= Op::OP_DIV_REAL_LIT) ||
         (op >= Op::OP_EQ_REAL_LIT && op <= Op::OP_LE_REAL_LIT) || op == Op::OP_STORE_LIT_REAL_VAR ||
         op == Op::OP_STORE_LIT_REAL_VAR_LOCAL;
}

// With offsets, every code line ends in a comment with its byte offset.
void end_line(std::string& out, std::string line, size_t pos, bool offsets, const std::string& note = "") {
  if (offsets) {
    // Pads short lines only; resize would cut a longer one.
    if (line.size() < 44) line.resize(44, ' ');
    line += "  ; " + std::to_string(pos) + (note.empty() ? "" : ": " + note);
  } else if (!note.empty()) {
    line += "  ; " + note;
  }
  out += line + "\n";
}

void code_lines(const std::vector<uint8_t>& code, std::string& out, bool offsets) {
  size_t pos = 0, c = code.size();
  auto word_at = [&](size_t p) { return uint16_t(code[p] | code[p + 1] << 8); };
  char buf[64];
  while (pos + 2 <= c) {
    uint16_t op = word_at(pos);
    bool ok = op < kOpcodeCount;
    int8_t count = ok ? op_info[op].operands : 0;
    // A count of -1 is a counted text alone, -2 is two plain words before it, so the length word
    // stands at pos + 2 or at pos + 6.
    size_t length_at = pos + 2 + (count == -2 ? 4 : 0);
    uint16_t length = 0;
    if (ok && count < 0) {
      ok = length_at + 2 <= c;
      if (ok) length = word_at(length_at);
    }
    // With two plain operands at pos 10, next is 10 + 2 + 4 = 16.
    size_t next = pos + 2 + 2 * size_t(ok ? operand_words(count, length, length) : 0);
    // A counted block with a nonzero pad byte has no text form: keep its words.
    bool odd_pad = ok && count < 0 && (length & 1) && next <= c && code[next - 1] != 0;
    if (!ok || next > c || odd_pad) {
      // Gives up one word only, so the word after it is tried as an opcode again.
      end_line(out, "    .word " + std::to_string(op), pos, offsets);
      pos += 2;
      continue;
    }
    std::string line = std::string("    ") + op_info[op].name, note;
    if (count >= 0) {
      for (int i = 0; i < count; i++) {
        std::snprintf(buf, sizeof buf, " %u", word_at(pos + 2 + 2 * size_t(i)));
        line += buf;
      }
      if (has_real_literal(op)) {
        uint64_t bits = 0;
        std::memcpy(&bits, code.data() + pos + 2, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        // The value is already in the line as operand words; this is a note for the reader. 17
        // digits tell any two doubles apart.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        note = buf;
      }
    } else {
      if (count == -2) {
        std::snprintf(buf, sizeof buf, " %u %u", word_at(pos + 2), word_at(pos + 4));
        line += buf;
      }
      line += " " + quoted(code.data() + length_at + 2, length);
    }
    end_line(out, line, pos, offsets, note);
    pos = next;
  }
  // The loop stops with fewer than two bytes left, so this is a single odd byte.
  if (pos < c) end_line(out, "    .byte " + hex_bytes(code, pos), pos, offsets);
}

}  // namespace

std::string disassemble(const QelFile& f, bool offsets) {
  std::string out;
  if (std::memcmp(f.header, kHeader, kHeaderSize) != 0)
    out += ".header " + hex_bytes(std::vector<uint8_t>(f.header, f.header + kHeaderSize)) + "\n";
  for (int i = 0; i < kTableCount; i++) {
    const QelTable& t = f.tables[i];
    if (t.count == 0 && t.data.empty()) continue;
    out += std::string(".table ") + char('A' + i) + " " + std::to_string(t.count);
    if (!t.data.empty()) out += " " + hex_bytes(t.data);
    out += "\n";
  }
  if (f.has_dt) out += ".dt " + hex_bytes(f.dt) + "\n";
  for (const QelModule& m : f.modules) {
    out += std::string("\n.module P") + m.tag + "\n";
    if (!m.extra.empty()) out += ".extra " + hex_bytes(m.extra) + "\n";
    uint16_t auto_count = 0;
    std::vector<uint8_t> automatic = automatic_statements(m.code, &auto_count);
    // The table is written out only when it differs from the one automatic_statements derives from
    // the code.
    if (automatic != m.statements || auto_count != m.statement_count) {
      out += ".statements " + std::to_string(m.statement_count) + "\n";
      for (size_t e = 0; e + 6 <= m.statements.size(); e += 6) {
        uint16_t off = uint16_t(m.statements[e] | m.statements[e + 1] << 8);
        out += ".entry " + std::to_string(off) + " " + hex_bytes(m.statements, e + 2, e + 6) + "\n";
      }
    }
    code_lines(m.code, out, offsets);
  }
  if (f.tail != std::vector<uint8_t>{'E', 'P'}) out += "\n.tail " + hex_bytes(f.tail) + "\n";
  return out;
}

}  // namespace qel
