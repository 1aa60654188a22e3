/*
 * Turns program source text into a QelFile by reading it twice. The outer assemble cuts the source
 * into lines and feeds them to an Assembler, which takes leading labels off a line and hands the
 * rest to directive or instruction. The first run writes zeros for operand words and collects
 * offsets in Names; the second is given those Names, so a label or element name may be used before
 * the line that defines it. Both runs must therefore give an instruction the same length. finish
 * has to follow the last line of a run, since it completes statement tables and table counts. A
 * thrown Failure ends the work and becomes an error message.
 */
#include "assembler.h"

#include <cctype>
#include <cstring>
#include <map>
#include <optional>

#include "machine/opcodes.h"
#include "startup/program_file.h"

namespace qel {

namespace {

// Carries an error up to assemble, which adds the source name and line number, so messages thrown
// here need neither.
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
    // A quote opens a text only at the start of a token; further inside a word it is an ordinary
    // character.
    if (c == '"' || c == '\'') {
      char q = c;
      tok += line[i++];
      while (i < n && line[i] != q) {
        // Copies the backslash here and the escaped character below as a pair, so that \" does not
        // end the text. The escapes stay undecoded until unquote. A backslash at the very end of
        // the line runs into the unterminated check.
        if (line[i] == '\\' && i + 1 < n) tok += line[i++];
        tok += line[i++];
      }
      if (i >= n) fail("unterminated text");
      tok += line[i++];
    } else {
      int depth = 0;
      // Inside parentheses blanks, commas and semicolons belong to the token; at depth 0 they end
      // it. The first character is already known to be none of these, so the token is never empty
      // and callers may look at its first character.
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

// Drops the first and last character, the quotes, and decodes the escapes between them. Expects a
// token from tokenize, where a backslash is followed by another character before the closing
// quote.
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
        // Here i stands on the x. In a text ending in \x4 the second digit position holds the
        // closing quote, which passes this length check but is refused by isxdigit below.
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

// True for double quotes only. Single-quoted tokens are character constants and go through
// parse_integer.
bool is_quoted(const std::string& t) { return t.size() >= 2 && t[0] == '"'; }

// Reads a character constant, or a decimal or 0x number with an optional sign. Text that is not a
// number gives nullopt, so the caller can word the error; an oversized number or a bad character
// constant fails at once.
std::optional<long long> parse_integer(const std::string& t) {
  if (t.size() >= 3 && t[0] == '\'') {
    std::string s = unquote(t);
    if (s.size() != 1) fail("a character constant holds one character");
    // Goes through unsigned char so that '\xFF' gives 255 rather than -1 where char is signed.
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
  // Needs at least one character after the prefix. A bare 0x stays in base 10 and is then refused
  // at the x.
  if (t.size() > pos + 2 && t[pos] == '0' && (t[pos + 1] == 'x' || t[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  if (pos >= t.size()) return std::nullopt;
  long long v = 0;
  for (size_t i = pos; i < t.size(); i++) {
    // Anything that is no hex digit becomes 99, which is above both bases, so one comparison
    // refuses it. A letter such as b becomes 11: valid in base 16, refused in base 10.
    int d = std::isdigit((unsigned char)t[i]) ? t[i] - '0'
            : std::isxdigit((unsigned char)t[i]) ? std::tolower((unsigned char)t[i]) - 'a' + 10
                                                 : 99;
    if (d >= base) return std::nullopt;
    v = v * base + d;
    // Checking after each digit keeps v below 2^40, so the next multiplication by 16 cannot
    // overflow. Callers apply their own, narrower ranges.
    if (v > 0xFFFFFFFFFFLL) fail("number too large: " + t);
  }
  return neg ? -v : v;
}

// Reads the tokens from index `from` to the end, mixing hex pairs and quoted texts: 0A "AB" gives
// 0A 41 42. A hex byte needs both digits and no 0x prefix. With no tokens left the result is
// empty.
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

// A name a source declares: constants stand for a number, the others for
// the offset of an element of their table.
struct Symbol {
  int table = -1;  // 0 = A ... 21 = V; -1 for a constant
  long long value = 0;
};

// What a pass learns about the names of the source.
struct Names {
  std::map<std::string, uint16_t> labels;  // code labels
  std::map<std::string, Symbol> symbols;   // .var, .proc, .label and .const
};

// The characters $ ! % # & are accepted only as the last one, so total% is a name and to%tal is
// not.
bool is_name(const std::string& t) {
  if (t.empty() || !(std::isalpha((unsigned char)t[0]) || t[0] == '_')) return false;
  for (size_t i = 1; i < t.size(); i++) {
    unsigned char c = (unsigned char)t[i];
    bool last = i + 1 == t.size();
    if (!(std::isalnum(c) || c == '_' || (last && std::strchr("$!%#&", c)))) return false;
  }
  return true;
}

std::string table_name(int table) { return std::string("table ") + char('A' + table); }

// The first pass only places things (labels, names, instruction lengths);
// the second, knowing every name, writes the words and checks them.
class Assembler {
 public:
  // A null `known` selects the first pass. The pointers are kept, not owned, so the file, names
  // and info must outlive the Assembler.
  Assembler(QelFile* out, const Names* known, AssemblyInfo* info) : out_(out), known_(known), info_(info) {}

  void line(const std::string& text, int line_no) {
    line_no_ = line_no;
    std::vector<std::string> toks = tokenize(text);
    if (toks.empty()) return;
    size_t first = 0;
    // Several labels may stand before one item, and all get the same offset. A lone colon is no
    // label.
    while (first < toks.size() && toks[first].size() > 1 && toks[first].back() == ':' && !is_quoted(toks[first])) {
      std::string name = toks[first].substr(0, toks[first].size() - 1);
      // The map is shared by all modules of the source, so a label name must be unique across
      // them, although its offset counts from the start of its own module. Labels and declared
      // symbols are kept apart and may share a name.
      if (names_.labels.count(name)) fail("label " + name + " defined twice");
      names_.labels[name] = uint16_t(module().code.size());
      first++;
    }
    if (first == toks.size()) return;
    toks.erase(toks.begin(), toks.begin() + long(first));
    if (toks[0][0] == '.') directive(toks);
    else instruction(toks);
  }

  // Call once, after the last line: later code would be absent from the automatic statement
  // tables, and later names from the table counts.
  void finish() {
    for (size_t i = 0; i < out_->modules.size(); i++) {
      QelModule& m = out_->modules[i];
      if (!explicit_statements_[i]) m.statements = automatic_statements(m.code, &m.statement_count);
      else if (m.statements.size() != size_t(6) * (m.statement_count + 1u) && m.statement_count)
        fail("module " + std::to_string(i + 1) + " has " + std::to_string(m.statements.size() / 6) +
             " .entry lines, .statements asks for " + std::to_string(m.statement_count + 1));
    }
    for (int t = 0; t < 22; t++) {
      if (declared_[t] == 0) continue;
      QelTable& table = out_->tables[t];
      // A count written in .table must cover the declared names and is an error if too small.
      // Without a .table line the count is raised to the number of names instead.
      if (table_given_[t] && table.count < declared_[t])
        fail(".table " + std::string(1, char('A' + t)) + " gives " + std::to_string(table.count) + " elements for " +
             std::to_string(declared_[t]) + " names");
      if (table.count < declared_[t]) table.count = declared_[t];
    }
  }

  const Names& names() const { return names_; }

 private:
  // Hides the free fail inside the class; both throw the same Failure.
  [[noreturn]] void fail(const std::string& m) const { throw Failure{m}; }
  bool placing() const { return known_ == nullptr; }

  // Creates a PR module on first use, which is how labels, code or .extra ahead of any .module
  // line find a place.
  QelModule& module() {
    if (out_->modules.empty()) start_module('R');
    return out_->modules.back();
  }
  void start_module(char tag) {
    out_->modules.emplace_back();
    out_->modules.back().tag = tag;
    // Keeps the flags in step with out_->modules; finish reads both with the same index.
    explicit_statements_.push_back(false);
  }
  // Stores a word low byte first: 0x1234 becomes 34 12.
  void word(uint16_t w) {
    module().code.push_back(uint8_t(w));
    module().code.push_back(uint8_t(w >> 8));
  }
  void note_position() {
    // Must run before the item's bytes are written, so that the offset is that of its first byte.
    // The module number is worked out first, while the list may still be empty; the module() call
    // after it then creates module 1.
    if (info_) info_->positions.push_back({int(out_->modules.empty() ? 1 : out_->modules.size()),
                                           uint16_t(module().code.size()), line_no_});
  }

  // A name of the source, or null (while placing, names not seen yet are
  // taken as 0: only the second pass writes what they stand for).
  const Symbol* symbol(const std::string& name) const {
    const auto& symbols = placing() ? names_.symbols : known_->symbols;
    auto it = symbols.find(name);
    if (it != symbols.end()) return &it->second;
    if (placing()) return &placeholder_;
    fail("unknown name " + name);
  }

  // Names are tried before digits, so FF is looked up as a name; the hex number has to be written
  // 0xFF.
  long long number(const std::string& t) {
    if (t[0] == '@') {
      if (placing()) return 0;
      auto it = known_->labels.find(t.substr(1));
      if (it == known_->labels.end()) fail("unknown label " + t.substr(1));
      return it->second;
    }
    if (is_name(t)) return symbol(t)->value;
    auto v = parse_integer(t);
    if (!v) fail("expected a number, got '" + t + "'");
    return *v;
  }

  uint16_t word_value(const std::string& t) {
    long long v = number(t);
    // Admits both the signed and the unsigned reading of 16 bits: -5 is stored as 0xFFFB, and
    // 65531 gives the same word.
    if (v < -32768 || v > 65535) fail("word out of range: " + t);
    return uint16_t(v);
  }

  // Appends the words of one operand token; returns how many.
  int operand(const std::string& t) {
    // Returns the text between the parentheses of fn(...), or nothing if the token has another
    // form or the parentheses are empty.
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
      // Lowest word first: real(1.5) has the bits 0x3FF8000000000000 and gives the words 0, 0, 0,
      // 0x3FF8.
      for (int i = 0; i < 4; i++) word(uint16_t(bits >> (16 * i)));
      return 4;
    }
    if (auto l = inner("long")) {
      // The fallback 2^40 lies outside the range tested next, so text that is no number ends in
      // the same error as a number too large for 32 bits.
      long long v = is_name(*l) ? symbol(*l)->value : parse_integer(*l).value_or(1LL << 40);
      if (v < -2147483648LL || v > 4294967295LL) fail("bad long literal " + *l);
      uint32_t u = uint32_t(v);
      // Low word first: long(70000) is 0x11170 and gives 0x1170, then 0x0001.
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
    // The length leaves out the padding byte that rounds an odd text up to whole words: "abc"
    // becomes 03 00 61 62 63 00.
    word(uint16_t(s.size()));
    for (char c : s) module().code.push_back(uint8_t(c));
    if (s.size() % 2) module().code.push_back(0);
  }

  // Writes the opcode word, then the operand words, then a counted text if the opcode takes one.
  // The opcode is a mnemonic or # with its number, as in #12.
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
    note_position();
    word(uint16_t(op));
    int8_t count = op_info[op].operands;
    size_t plain_end = toks.size();
    // A negative operand count marks an opcode that ends in a text: -2 puts two plain words before
    // it, other negative values none. The text is the last token and is kept out of the plain
    // operands.
    if (count < 0) {
      if (toks.size() < 2) fail(std::string(op_info[op].name) + (count == -2 ? " takes two words and a text" : " takes one text"));
      plain_end--;
    }
    // While placing, only the length matters, so zeros stand in for the operands. The second pass
    // has to write just as many words, or the label offsets collected here would no longer fit the
    // code.
    if (placing()) {
      for (int i = 0; i < (count >= 0 ? count : count == -2 ? 2 : 0); i++) word(0);
    } else {
      operand_words(op, std::vector<std::string>(toks.begin() + 1, toks.begin() + long(plain_end)));
    }
    if (count < 0) counted_block(toks.back());
  }

  // The words of an instruction's operands, matched against the opcode's
  // synopsis: a name of table X gives an element's offset where the opcode
  // takes one (both words of a var.X), and words the link pass writes may
  // be left out at the end.
  void operand_words(int op, const std::vector<std::string>& toks) {
    OperandSpec specs[kMaxOperandSpecs];
    int n = operand_specs(op, specs, kMaxOperandSpecs);
    struct Slot {
      const OperandSpec* spec;
      int index;  // word of the operand
    };
    std::vector<Slot> slots;
    // Flattens the synopsis into one slot per word, so that a position in the code can be matched
    // to the operand it belongs to.
    for (int i = 0; i < n; i++)
      for (int w = 0; w < specs[i].words(); w++) slots.push_back({&specs[i], w});
    const char* name = op_info[op].name;
    size_t start = module().code.size();
    // Counts words already written rather than tokens, because one token may fill several slots:
    // real(...) four, long(...) two.
    auto given = [&] { return (module().code.size() - start) / 2; };
    for (const std::string& t : toks) {
      if (is_quoted(t)) fail(std::string(name) + " takes no text");
      if (given() >= slots.size()) fail(too_many(op, slots.size(), given() + 1));
      Slot slot = slots[given()];
      if (is_name(t) && symbol(t)->table >= 0) {
        const Symbol& s = *symbol(t);
        // The table is checked only at the first word of a variable or table operand. In other
        // slots an element name is written as its plain offset, whichever table it is from.
        bool typed = slot.index == 0 && (slot.spec->kind == OperandSpec::variable || slot.spec->kind == OperandSpec::table);
        if (typed && s.table != slot.spec->letter - 'A')
          fail(t + " is in " + table_name(s.table) + "; " + name + " takes " + std::string(slot.spec->name) + " there");
        word(uint16_t(s.value));
        // The name fills both words of a variable, so the next token belongs to the operand after
        // it.
        if (typed && slot.spec->kind == OperandSpec::variable) word(0);
        continue;
      }
      operand(t);
    }
    // A wide last token can run past the slots even though it began inside them, as long(...) does
    // with one slot left.
    if (given() > slots.size()) fail(too_many(op, slots.size(), given()));
    while (given() < slots.size()) {
      Slot slot = slots[given()];
      // Only trailing words can be left out, and only those the link pass writes or the second
      // word of a variable. They are stored as 0; a different missing word is an error.
      bool filled_by_link = slot.spec->linked() || (slot.spec->kind == OperandSpec::variable && slot.index == 1);
      if (!filled_by_link) fail(too_many(op, slots.size(), given()));
      word(0);
    }
  }

  // Words the message for both cases, too many operand words and too few.
  static std::string too_many(int op, size_t want, size_t got) {
    std::string operands(split_synopsis(op_info[op].synopsis).operands);
    return std::string(op_info[op].name) + " takes " + std::to_string(want) + " operand words" +
           (operands.empty() ? "" : " (" + operands + ")") + ", got " + std::to_string(got);
  }

  void declare(int table, const std::string& name, long long value) {
    if (!is_name(name)) fail("'" + name + "' is not a name");
    // Constants and element names of all tables share one map, so a name can be declared only once
    // in the source.
    if (names_.symbols.count(name)) fail(name + " declared twice");
    names_.symbols[name] = Symbol{table, value};
  }
  void declare_elements(int table, const std::vector<std::string>& toks, size_t from) {
    if (from >= toks.size()) fail(toks[0] + ": names expected");
    for (size_t i = from; i < toks.size(); i++) {
      // The number of names so far is the index of the next element, and it carries on over
      // several lines for one table. If elements take 4 bytes, the third name gets offset 8.
      // Offsets have to fit a 16-bit code word.
      uint32_t offset = uint32_t(declared_[table]) * kElementSize[table];
      if (declared_[table] == 65535 || offset > 65535) fail(table_name(table) + " is full");
      declare(table, toks[i], offset);
      declared_[table]++;
    }
  }

  // Takes one letter in either case: c and C both give 2. Anything outside A to V gives -1.
  static int table_letter(const std::string& t) {
    if (t.size() != 1) return -1;
    int c = std::toupper((unsigned char)t[0]);
    return c >= 'A' && c <= 'V' ? c - 'A' : -1;
  }

  void directive(const std::vector<std::string>& toks) {
    const std::string& d = toks[0];
    auto need = [&](size_t n) {
      if (toks.size() < n) fail(d + ": missing operands");
    };
    if (d == ".table") {
      need(3);
      int t = table_letter(toks[1]);
      if (t < 0) fail(".table: table letter A to V expected");
      out_->tables[t].count = word_value(toks[2]);
      out_->tables[t].data = parse_bytes(toks, 3);
      // Tells finish that the count was written out and must not be raised silently.
      table_given_[t] = true;
    } else if (d == ".var") {
      need(2);
      int t = table_letter(toks[1]);
      if (t < 0) fail(".var: table letter A to V expected");
      declare_elements(t, toks, 2);
    } else if (d == ".proc") {
      declare_elements(TABLE_M, toks, 1);
    } else if (d == ".label") {
      declare_elements(TABLE_V, toks, 1);
    } else if (d == ".const") {
      if (toks.size() != 3) fail(".const: a name and a value expected");
      long long v = placing() && is_name(toks[2]) ? 0 : number(toks[2]);
      if (v < -2147483648LL || v > 4294967295LL) fail(".const: value out of range: " + toks[2]);
      declare(-1, toks[1], v);
    } else if (d == ".unchecked") {
      if (info_) info_->unchecked = true;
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
      // The second letter, R or S, is the module's tag.
      start_module(toks[1][1]);
    } else if (d == ".extra") {
      module().extra = parse_bytes(toks, 1);
    } else if (d == ".statements") {
      need(2);
      module().statement_count = word_value(toks[1]);
      // Starts the table afresh, so a second .statements in a module drops the entries read before
      // it.
      module().statements.clear();
      // The module() calls above make sure a module, and with it a flag, exists before back() is
      // used.
      explicit_statements_.back() = true;
    } else if (d == ".entry") {
      need(6);
      if (!explicit_statements_.empty() && !explicit_statements_.back()) fail(".entry without .statements");
      uint16_t off = word_value(toks[1]);
      std::vector<uint8_t> rest = parse_bytes(toks, 2);
      if (rest.size() != 4) fail(".entry: offset and 4 bytes expected");
      // One entry is six bytes: the offset, low byte first, then the four bytes as given. For
      // offset 0x0102 it begins 02 01.
      module().statements.push_back(uint8_t(off));
      module().statements.push_back(uint8_t(off >> 8));
      module().statements.insert(module().statements.end(), rest.begin(), rest.end());
    } else if (d == ".word") {
      note_position();
      for (size_t i = 1; i < toks.size(); i++) word(word_value(toks[i]));
    } else if (d == ".byte") {
      note_position();
      for (uint8_t b : parse_bytes(toks, 1)) module().code.push_back(b);
    } else if (d == ".tail") {
      out_->tail = parse_bytes(toks, 1);
    } else {
      fail("unknown directive " + d);
    }
  }

  QelFile* out_;
  const Names* known_;  // all names, in the second pass
  AssemblyInfo* info_;
  Names names_;
  // Stands in for names not seen yet; it keeps its defaults, table -1 and value 0.
  Symbol placeholder_;
  int line_no_ = 0;
  // Names declared so far in each table, index 0 being table A.
  uint16_t declared_[22] = {};
  bool table_given_[22] = {};
  // One flag per module, true once .statements was seen, so that finish keeps the table given
  // instead of building one.
  std::vector<bool> explicit_statements_;
};

}  // namespace

// Works on a fresh file and info in each pass and hands them over only after the second has
// succeeded, so a failure leaves *out and *info as they were. *error is written only on failure.
bool assemble(const std::string& source, const std::string& name, QelFile* out, std::string* error,
              AssemblyInfo* info) {
  Names names;
  for (int pass = 0; pass < 2; pass++) {
    QelFile file;
    AssemblyInfo found;
    Assembler a(&file, pass == 0 ? nullptr : &names, &found);
    int line_no = 0;
    size_t start = 0;
    try {
      // With <= the text after the last newline is read too, even if empty. When no newline is
      // left, start becomes size + 1 and the loop ends.
      while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        std::string text = source.substr(start, end - start);
        // Drops the carriage return of CRLF line ends.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        a.line(text, ++line_no);
        start = end + 1;
      }
      // Errors from finish belong to no single line; 0 leaves the line number out of the message.
      line_no = 0;
      a.finish();
    } catch (const Failure& f) {
      *error = name + (line_no ? ":" + std::to_string(line_no) : "") + ": " + f.message;
      return false;
    }
    names = a.names();
    if (pass == 1) {
      *out = std::move(file);
      found.labels = names.labels;
      if (info) *info = std::move(found);
    }
  }
  return true;
}

// *labels is replaced only on success and may be null.
bool assemble(const std::string& source, const std::string& name, QelFile* out, std::string* error,
              std::map<std::string, uint16_t>* labels) {
  AssemblyInfo info;
  if (!assemble(source, name, out, error, &info)) return false;
  if (labels) *labels = info.labels;
  return true;
}

// Searches all positions for the greatest offset not above the one asked for: with positions at 0,
// 6 and 10, offset 8 finds the one at 6. On equal offsets the later position wins, so a .word line
// without values, which takes no bytes, gives way to the item after it. A line of 0 means nothing
// found yet, as source lines count from 1.
int source_line(const std::vector<SourcePosition>& positions, int module, uint16_t offset) {
  int line = 0;
  uint16_t best = 0;
  for (const SourcePosition& p : positions)
    if (p.module == module && p.offset <= offset && (line == 0 || p.offset >= best)) best = p.offset, line = p.line;
  return line;
}

}  // namespace qel
