/*
 * Expands opcodes.def into a table indexed by opcode number, and answers questions about it from
 * names and synopsis text. The compile-time check on the list's order is what lets a number serve
 * directly as an index. Operand kinds are not stored: each request parses them from the synopsis
 * through split_synopsis, and the resulting views point into the table's literals. Name lookup
 * uses two maps, built on its first call and kept until the process ends.
 */
#include "machine/opcodes.h"

#include <cctype>
#include <string>
#include <unordered_map>

namespace qel {

const OpInfo op_info[kOpcodeCount] = {
#define X(num, name, ops, kind, cls, ck, handler, group, synopsis) {#name, ops, kind, cls, ck, OpGroup::group, synopsis, std::string_view(#handler) != "unbuilt"},
#include "machine/opcodes.def"
#undef X
};

// The list must hold every opcode exactly once and in order.
namespace {
constexpr int count_entries() {
  int n = 0;
// An entry out of place drops n to -100000, which no later opcode number matches, so the total
// comes out wrong and the build stops.
#define X(num, name, ops, kind, cls, ck, handler, group, synopsis) n = (n == num) ? n + 1 : -100000;
#include "machine/opcodes.def"
#undef X
  return n;
}
static_assert(count_entries() == kOpcodeCount, "opcodes.def must list 0..1041 in order");

std::string folded(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::toupper((unsigned char)c));
  return r;
}
}  // namespace

const char* group_title(OpGroup g) {
  static const char* const titles[] = {
#define QEL_GROUP_TITLE(id, title) title,
      QEL_OPCODE_GROUPS(QEL_GROUP_TITLE)
#undef QEL_GROUP_TITLE
  };
  return g < OpGroup::count ? titles[int(g)] : "";
}

// For "var.A ( n -- ) text", open is 6 and close is 12, giving operands "var.A", before "n", an
// empty after and text "text". If either bracket is missing, all four views stay empty.
Synopsis split_synopsis(const char* synopsis) {
  std::string_view s(synopsis);
  Synopsis r;
  size_t open = s.find("( "), close = s.find(" )", open);
  if (open == std::string_view::npos || close == std::string_view::npos) return r;
  r.operands = s.substr(0, open ? open - 1 : 0);
  std::string_view effect = s.substr(open + 2, close - open - 2);
  r.text = close + 3 <= s.size() ? s.substr(close + 3) : std::string_view();
  if (effect == "?") {
    r.effect_known = false;
    return r;
  }
  size_t dashes = effect.find("--");
  auto trim = [](std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
  };
  r.before = trim(effect.substr(0, dashes));
  r.after = dashes == std::string_view::npos ? std::string_view() : trim(effect.substr(dashes + 2));
  return r;
}

// The number must be a valid opcode, since it indexes op_info unchecked. Operands beyond max are
// dropped silently.
int operand_specs(int op, OperandSpec* out, int max) {
  std::string_view operands = split_synopsis(op_info[op].synopsis).operands;
  int n = 0;
  while (!operands.empty() && n < max) {
    size_t end = operands.find(' ');
    std::string_view t = operands.substr(0, end);
    operands = end == std::string_view::npos ? std::string_view() : operands.substr(end + 1);
    OperandSpec& o = out[n++];
    o.name = t;
    o.letter = 0;
    if (t.size() == 5 && t.substr(0, 4) == "var.") o.kind = OperandSpec::variable, o.letter = t[4];
    else if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'V') o.kind = OperandSpec::table, o.letter = t[0];
    else if (t == "jump") o.kind = OperandSpec::jump;
    else if (t == "link") o.kind = OperandSpec::link;
    else if (t == "long") o.kind = OperandSpec::long_word;
    else if (t == "real") o.kind = OperandSpec::real;
    else if (t == "text") o.kind = OperandSpec::text;
    else o.kind = OperandSpec::word;
  }
  return n;
}

int opcode_by_name(std::string_view name) {
  static const auto* exact = [] {
    auto* m = new std::unordered_map<std::string, int>;
    for (int i = 0; i < kOpcodeCount; i++) (*m)[op_info[i].name] = i;
    return m;
  }();
  static const auto* any_case = [] {
    auto* m = new std::unordered_map<std::string, int>;
    for (int i = 0; i < kOpcodeCount; i++) {
      auto [it, fresh] = m->emplace(folded(op_info[i].name), i);
      if (!fresh) it->second = -1;  // two names differ only in case
    }
    return m;
  }();
  // Exact spelling goes first, so names that differ only in case stay reachable; any other
  // spelling of them yields -1.
  if (auto it = exact->find(std::string(name)); it != exact->end()) return it->second;
  if (auto it = any_case->find(folded(name)); it != any_case->end()) return it->second;
  return -1;
}

}  // namespace qel
