// opcode_reference [--check] FILE: writes the opcode reference (Markdown)
// made from the opcode list into FILE, or with --check reports whether FILE
// holds it as it is now, a row for every opcode.  The reference is never
// edited by hand.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "machine/opcodes.h"

namespace {

using qel::op_info;

const char* const kIntroduction = R"(# Opcode reference

Every opcode of the threaded code, by family.  This page is made from the
opcode list, `src/machine/opcodes.def`, by `cmake --build build --target
opcode-reference`; do not edit it by hand.  How programs are written in the
assembler's text form is told in [assembly.md](assembly.md).

Columns:

- **No.**: the opcode number, the word the code holds.  `qelasm` takes the
  name or `#number`.
- **Operands**: the operand words after the opcode word, in order:
  - `var.X`: a variable of table X (A real, B integer, C flag, D word,
    E byte, F string): two words, its byte offset in the table and the frame
    offset that the link pass writes.  Write its name, or the two numbers.
  - `X`, a single letter: the byte offset of an element of table X (G to L
    arrays, M procedures, N record types, O to Q record elements, R record
    variables, S record arrays, T and U functions, V labels).  One word.
  - `jump`, `link`: a word the link pass fills in (a jump target, a frame
    size, a chain link).  Write 0, or leave it out at the end.
  - `long`: two words, a 32-bit number, `long(N)`; `real`: four words, a
    real, `real(N)`; `text`: a counted block, `"text"`.
  - any other name: one literal word.
- **Stack**: the value-stack slots the instruction takes and leaves, top
  last (`before -- after`).  `name#` is a real, `name$` a string, `name@`
  a far address or reference (an array reference `arr@`), any other name an
  integer (truth values are -1 and 0).  `...` stands for a number of slots,
  `?` for an effect not settled yet.
- **Link**: the local twin of an instruction whose variable the link pass
  makes local inside a procedure, or the global form of such a twin.

An opcode the run time does not carry out yet stops the run with exit code
200, naming its number.
)";

std::string markdown_cell(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (c == '|') r += '\\';
    r += c;
  }
  return r;
}

std::string anchor(std::string_view title) {
  std::string r;
  for (char c : title) {
    if (c >= 'A' && c <= 'Z') r += char(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') r += c;
    else if (c == ' ') r += '-';
  }
  return r;
}

std::string operand_words(int op) {
  int8_t n = op_info[op].operands;
  if (n == -1) return "text";
  if (n == -2) return "2 + text";
  return std::to_string(n);
}

std::string link_text(int op) {
  int16_t kind = op_info[op].link_kind;
  if (kind > 0 && kind != op) return "local " + std::to_string(kind);
  if (kind < 0) return "global " + std::to_string(-kind);
  return "";
}

std::string reference() {
  std::ostringstream out;
  out << kIntroduction << "\n## Families\n\n";
  int count[int(qel::OpGroup::count)] = {};
  for (int op = 0; op < qel::kOpcodeCount; op++) count[int(op_info[op].group)]++;
  for (int g = 0; g < int(qel::OpGroup::count); g++) {
    const char* title = qel::group_title(qel::OpGroup(g));
    out << "- [" << title << "](#" << anchor(title) << ") (" << count[g] << ")\n";
  }
  for (int g = 0; g < int(qel::OpGroup::count); g++) {
    out << "\n## " << qel::group_title(qel::OpGroup(g)) << "\n\n";
    out << "| No. | Name | Words | Operands | Stack | Link | What it does |\n";
    out << "|---:|---|---|---|---|---|---|\n";
    for (int op = 0; op < qel::kOpcodeCount; op++) {
      if (int(op_info[op].group) != g) continue;
      qel::Synopsis s = qel::split_synopsis(op_info[op].synopsis);
      std::string stack = !s.effect_known ? "?" : (std::string(s.before) + (s.before.empty() ? "" : " ") + "--" +
                                                   (s.after.empty() ? "" : " ") + std::string(s.after));
      out << "| " << op << " | `" << op_info[op].name << "` | " << operand_words(op) << " | "
          << (s.operands.empty() ? "" : "`" + markdown_cell(s.operands) + "`") << " | `" << markdown_cell(stack)
          << "` | " << link_text(op) << " | " << markdown_cell(s.text) << " |\n";
    }
  }
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: opcode_reference [--check] FILE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  std::string text = reference();
  if (check) {
    std::ifstream in(path, std::ios::binary);
    std::string have{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int missing = 0;
    for (int op = 0; op < qel::kOpcodeCount; op++) {
      std::string row = "| " + std::to_string(op) + " | `" + op_info[op].name + "` |";
      if (have.find(row) == std::string::npos && missing++ < 5) std::fprintf(stderr, "%s lacks %s\n", path, row.c_str());
    }
    if (have == text && missing == 0) return 0;
    std::fprintf(stderr, "%s is not the reference the opcode list makes; remake it with\n"
                 "  cmake --build BUILD --target opcode-reference\n", path);
    return 1;
  }
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "opcode_reference: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
