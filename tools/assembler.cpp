#include "assembler.h"

#include <cctype>
#include <cstring>
#include <map>
#include <optional>

#include "machine/opcodes.h"

namespace qel {

namespace {

struct Failure {
  std::string message;
};
[[noreturn]] void fail(const std::string& m) { throw Failure{m}; }

// Splits a line into tokens: quoted texts stay whole, "(...)" stays with
// the word before it, "," and blanks separate, ";" ends the line.
std::vector<std::string> tokenize(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0, n = line.size();
  while (i < n) {
    char c = line[i];
    if (c == ';') break;
    if (std::isspace((unsigned char)c) || c == ',') {
      i++;
      continue;
    }
    std::string tok;
    if (c == '"' || c == '\'') {
      char q = c;
      tok += line[i++];
      while (i < n && line[i] != q) {
        if (line[i] == '\\' && i + 1 < n) tok += line[i++];
        tok += line[i++];
      }
      if (i >= n) fail("unterminated text");
      tok += line[i++];
    } else {
      int depth = 0;
      while (i < n && (depth > 0 || (!std::isspace((unsigned char)line[i]) && line[i] != ',' && line[i] != ';'))) {
        if (line[i] == '(') depth++;
        if (line[i] == ')') depth--;
        tok += line[i++];
      }
    }
    out.push_back(tok);
  }
  return out;
}

std::string unquote(const std::string& tok) {
  std::string r;
  for (size_t i = 1; i + 1 < tok.size(); i++) {
    char c = tok[i];
    if (c != '\\') {
      r += c;
      continue;
    }
    char e = tok[++i];
    switch (e) {
      case 'n': r += '\n'; break;
      case 'r': r += '\r'; break;
      case 't': r += '\t'; break;
      case '0': r += '\0'; break;
      case '\\': r += '\\'; break;
      case '"': r += '"'; break;
      case '\'': r += '\''; break;
      case 'x': {
        if (i + 2 >= tok.size() - 0) fail("bad \\x escape");
        std::string hex = tok.substr(i + 1, 2);
        if (!std::isxdigit((unsigned char)hex[0]) || !std::isxdigit((unsigned char)hex[1])) fail("bad \\x escape");
        r += char(std::stoi(hex, nullptr, 16));
        i += 2;
        break;
      }
      default: fail(std::string("unknown escape \\") + e);
    }
  }
  return r;
}

bool is_quoted(const std::string& t) { return t.size() >= 2 && t[0] == '"'; }

std::optional<long long> parse_integer(const std::string& t) {
  if (t.size() >= 3 && t[0] == '\'') {
    std::string s = unquote(t);
    if (s.size() != 1) fail("a character constant holds one character");
    return (unsigned char)s[0];
  }
  if (t.empty()) return std::nullopt;
  size_t pos = 0;
  bool neg = false;
  if (t[0] == '-' || t[0] == '+') {
    neg = t[0] == '-';
    pos = 1;
  }
  int base = 10;
  if (t.size() > pos + 2 && t[pos] == '0' && (t[pos + 1] == 'x' || t[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  if (pos >= t.size()) return std::nullopt;
  long long v = 0;
  for (size_t i = pos; i < t.size(); i++) {
    int d = std::isdigit((unsigned char)t[i]) ? t[i] - '0'
            : std::isxdigit((unsigned char)t[i]) ? std::tolower((unsigned char)t[i]) - 'a' + 10
                                                 : 99;
    if (d >= base) return std::nullopt;
    v = v * base + d;
    if (v > 0xFFFFFFFFFFLL) fail("number too large: " + t);
  }
  return neg ? -v : v;
}

std::vector<uint8_t> parse_bytes(const std::vector<std::string>& toks, size_t from) {
  std::vector<uint8_t> out;
  for (size_t i = from; i < toks.size(); i++) {
    if (is_quoted(toks[i])) {
      for (char c : unquote(toks[i])) out.push_back(uint8_t(c));
      continue;
    }
    const std::string& t = toks[i];
    if (t.size() != 2 || !std::isxdigit((unsigned char)t[0]) || !std::isxdigit((unsigned char)t[1]))
      fail("expected a hex byte, got '" + t + "'");
    out.push_back(uint8_t(std::stoi(t, nullptr, 16)));
  }
  return out;
}

class Assembler {
 public:
  Assembler(QelFile* out, const std::map<std::string, uint16_t>* labels) : out_(out), known_(labels) {}

  void line(const std::string& text) {
    std::vector<std::string> toks = tokenize(text);
    if (toks.empty()) return;
    size_t first = 0;
    while (first < toks.size() && toks[first].size() > 1 && toks[first].back() == ':' && !is_quoted(toks[first])) {
      std::string name = toks[first].substr(0, toks[first].size() - 1);
      if (labels_.count(name)) fail("label " + name + " defined twice");
      labels_[name] = uint16_t(module().code.size());
      first++;
    }
    if (first == toks.size()) return;
    toks.erase(toks.begin(), toks.begin() + long(first));
    if (toks[0][0] == '.') directive(toks);
    else instruction(toks);
  }

  void finish() {
    for (size_t i = 0; i < out_->modules.size(); i++) {
      QelModule& m = out_->modules[i];
      if (!explicit_statements_[i]) m.statements = automatic_statements(m.code, &m.statement_count);
      else if (m.statements.size() != size_t(6) * (m.statement_count + 1u) && m.statement_count)
        fail("module " + std::to_string(i + 1) + " has " + std::to_string(m.statements.size() / 6) +
             " .entry lines, .statements asks for " + std::to_string(m.statement_count + 1));
    }
  }

  const std::map<std::string, uint16_t>& labels() const { return labels_; }

 private:
  QelModule& module() {
    if (out_->modules.empty()) start_module('R');
    return out_->modules.back();
  }
  void start_module(char tag) {
    out_->modules.emplace_back();
    out_->modules.back().tag = tag;
    explicit_statements_.push_back(false);
  }
  void word(uint16_t w) {
    module().code.push_back(uint8_t(w));
    module().code.push_back(uint8_t(w >> 8));
  }

  uint16_t word_value(const std::string& t) {
    if (t[0] == '@') {
      if (!known_) return 0;
      auto it = known_->find(t.substr(1));
      if (it == known_->end()) fail("unknown label " + t.substr(1));
      return it->second;
    }
    auto v = parse_integer(t);
    if (!v) fail("expected a number, got '" + t + "'");
    if (*v < -32768 || *v > 65535) fail("word out of range: " + t);
    return uint16_t(*v);
  }

  // Appends the words of one operand token; returns how many.
  int operand(const std::string& t) {
    auto inner = [&](const char* fn) -> std::optional<std::string> {
      size_t n = std::strlen(fn);
      if (t.size() > n + 2 && t.compare(0, n, fn) == 0 && t[n] == '(' && t.back() == ')') return t.substr(n + 1, t.size() - n - 2);
      return std::nullopt;
    };
    if (auto r = inner("real")) {
      uint64_t bits;
      if (r->size() > 2 && (*r)[0] == '0' && ((*r)[1] == 'x' || (*r)[1] == 'X')) {
        bits = std::stoull(r->substr(2), nullptr, 16);
      } else {
        char* end = nullptr;
        double d = std::strtod(r->c_str(), &end);
        if (*end) fail("bad real literal " + *r);
        std::memcpy(&bits, &d, 8);
      }
      for (int i = 0; i < 4; i++) word(uint16_t(bits >> (16 * i)));
      return 4;
    }
    if (auto l = inner("long")) {
      auto v = parse_integer(*l);
      if (!v || *v < -2147483648LL || *v > 4294967295LL) fail("bad long literal " + *l);
      uint32_t u = uint32_t(*v);
      word(uint16_t(u));
      word(uint16_t(u >> 16));
      return 2;
    }
    word(word_value(t));
    return 1;
  }

  void counted_block(const std::string& t) {
    if (!is_quoted(t)) fail("expected a quoted text, got '" + t + "'");
    std::string s = unquote(t);
    if (s.size() > 65535) fail("text longer than 65535 bytes");
    word(uint16_t(s.size()));
    for (char c : s) module().code.push_back(uint8_t(c));
    if (s.size() % 2) module().code.push_back(0);
  }

  void instruction(const std::vector<std::string>& toks) {
    int op;
    if (toks[0][0] == '#') {
      auto v = parse_integer(toks[0].substr(1));
      if (!v || *v < 0 || *v >= kOpcodeCount) fail("no opcode " + toks[0]);
      op = int(*v);
    } else {
      op = opcode_by_name(toks[0]);
      if (op < 0) fail("unknown mnemonic " + toks[0]);
    }
    word(uint16_t(op));
    int8_t count = op_info[op].operands;
    const char* name = op_info[op].name;
    if (count >= 0) {
      int words = 0;
      for (size_t i = 1; i < toks.size(); i++) {
        if (is_quoted(toks[i])) fail(std::string(name) + " takes no text");
        words += operand(toks[i]);
      }
      if (words != count)
        fail(std::string(name) + " takes " + std::to_string(count) + " operand words, got " + std::to_string(words));
      return;
    }
    size_t plain = count == -1 ? 0 : 2;
    if (toks.size() != plain + 2) fail(std::string(name) + (plain ? " takes two words and a text" : " takes one text"));
    for (size_t i = 1; i <= plain; i++)
      if (operand(toks[i]) != 1) fail(std::string(name) + ": expected a word");
    counted_block(toks.back());
  }

  void directive(const std::vector<std::string>& toks) {
    const std::string& d = toks[0];
    auto need = [&](size_t n) {
      if (toks.size() < n) fail(d + ": missing operands");
    };
    if (d == ".table") {
      need(3);
      if (toks[1].size() != 1 || std::toupper((unsigned char)toks[1][0]) < 'A' || std::toupper((unsigned char)toks[1][0]) > 'V')
        fail(".table: table letter A to V expected");
      QelTable& t = out_->tables[std::toupper((unsigned char)toks[1][0]) - 'A'];
      t.count = word_value(toks[2]);
      t.data = parse_bytes(toks, 3);
    } else if (d == ".header") {
      std::vector<uint8_t> b = parse_bytes(toks, 1);
      if (b.size() != 20) fail(".header: 20 bytes expected");
      std::memcpy(out_->header, b.data(), 20);
    } else if (d == ".dt") {
      std::vector<uint8_t> b = parse_bytes(toks, 1);
      if (b.size() != 26) fail(".dt: 26 bytes expected");
      out_->has_dt = true;
      out_->dt = b;
    } else if (d == ".module") {
      need(2);
      if (toks[1] != "PR" && toks[1] != "PS") fail(".module: PR or PS expected");
      start_module(toks[1][1]);
    } else if (d == ".extra") {
      module().extra = parse_bytes(toks, 1);
    } else if (d == ".statements") {
      need(2);
      module().statement_count = word_value(toks[1]);
      module().statements.clear();
      explicit_statements_.back() = true;
    } else if (d == ".entry") {
      need(6);
      if (!explicit_statements_.empty() && !explicit_statements_.back()) fail(".entry without .statements");
      uint16_t off = word_value(toks[1]);
      std::vector<uint8_t> rest = parse_bytes(toks, 2);
      if (rest.size() != 4) fail(".entry: offset and 4 bytes expected");
      module().statements.push_back(uint8_t(off));
      module().statements.push_back(uint8_t(off >> 8));
      module().statements.insert(module().statements.end(), rest.begin(), rest.end());
    } else if (d == ".word") {
      for (size_t i = 1; i < toks.size(); i++) word(word_value(toks[i]));
    } else if (d == ".byte") {
      for (uint8_t b : parse_bytes(toks, 1)) module().code.push_back(b);
    } else if (d == ".tail") {
      out_->tail = parse_bytes(toks, 1);
    } else {
      fail("unknown directive " + d);
    }
  }

  QelFile* out_;
  const std::map<std::string, uint16_t>* known_;
  std::map<std::string, uint16_t> labels_;
  std::vector<bool> explicit_statements_;
};

}  // namespace

bool assemble(const std::string& source, const std::string& name, QelFile* out, std::string* error,
              std::map<std::string, uint16_t>* label_offsets) {
  // Two passes: the first finds where the labels are, the second uses them.
  std::map<std::string, uint16_t> labels;
  for (int pass = 0; pass < 2; pass++) {
    QelFile file;
    Assembler a(&file, pass == 0 ? nullptr : &labels);
    size_t line_no = 0, start = 0;
    try {
      while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        std::string text = source.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        line_no++;
        a.line(text);
        start = end + 1;
      }
      line_no = 0;
      a.finish();
    } catch (const Failure& f) {
      *error = name + (line_no ? ":" + std::to_string(line_no) : "") + ": " + f.message;
      return false;
    }
    labels = a.labels();
    if (pass == 1) *out = std::move(file);
    if (pass == 1 && label_offsets) *label_offsets = labels;
  }
  return true;
}

}  // namespace qel
