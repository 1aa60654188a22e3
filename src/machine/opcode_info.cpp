#include "machine/opcodes.h"

#include <cctype>
#include <string>
#include <unordered_map>

namespace qel {

const OpInfo op_info[kOpcodeCount] = {
#define X(num, name, ops, kind, cls, ck, handler, group, synopsis) {#name, ops, kind, cls, ck, OpGroup::group, synopsis},
#include "machine/opcodes.def"
#undef X
};

// The list must hold every opcode exactly once and in order.
namespace {
constexpr int count_entries() {
  int n = 0;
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
  if (auto it = exact->find(std::string(name)); it != exact->end()) return it->second;
  if (auto it = any_case->find(folded(name)); it != any_case->end()) return it->second;
  return -1;
}

}  // namespace qel
