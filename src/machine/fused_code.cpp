#include "machine/fused_code.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/dispatch.h"
#include "machine/opcodes.h"
#include "machine/run_time_state.h"
#include "pc/memory.h"

namespace qel {

namespace {

// A fused run: where its word is, the bytes its instructions cover, the
// word put there and the word it replaced.
struct Run {
  uint16_t at, bytes, word, plain;
};
struct FusedBlock {
  uint16_t seg, length;
  std::vector<Run> runs;  // by position
  uint16_t longest = 0;   // bytes of its longest run
};
std::vector<FusedBlock> blocks;
KEPT_WITH_THE_RUN(blocks);  // (a child program's blocks are its own; the parent's stay fused and watched)

// The word at seg:at, read and written on the host's side: the fuse pass
// and the repairs below are the run time's own, not the program's writes.
uint16_t word_at(uint16_t seg, uint16_t at) {
  uint16_t w;
  std::memcpy(&w, host_ptr(seg, at), 2);
  return w;
}
void set_word_at(uint16_t seg, uint16_t at, uint16_t w) { std::memcpy(host_ptr(seg, at), &w, 2); }

struct Instruction {
  uint16_t at, bytes;
  int op;
};

// The instructions of the block, in order, up to and with the first END
// word, as the link pass walks them.
std::vector<Instruction> instructions(uint16_t seg, uint16_t length) {
  std::vector<Instruction> list;
  uint32_t pos = 0;
  while (pos <= length) {
    int op = opcode_of_word(word_at(seg, uint16_t(pos)));
    if (op >= kOpcodeCount) break;  // (the link pass lets none through)
    int8_t count = op_info[op].operands;
    uint16_t block = count < 0 ? word_at(seg, uint16_t(pos + 2 + (count == -2 ? 4 : 0))) : 0;
    uint32_t bytes = 2 + 2 * uint32_t(operand_words(count, block, block));
    list.push_back(Instruction{uint16_t(pos), uint16_t(std::min<uint32_t>(bytes, 0xFFFF)), op});
    if (op == Op::OP_END) break;
    pos += bytes;
  }
  return list;
}

// Whether fused form f's run starts at instruction i.
bool matches(const std::vector<Instruction>& code, size_t i, int f) {
  int n = fused_info[f].length();
  if (i + n > code.size()) return false;
  for (int k = 0; k < n; k++)
    if (code[i + k].op != fused_info[f].ops[k]) return false;
  return true;
}

// The fused form to start at each instruction (-1: none), chosen so that
// the code takes the fewest handlers from each instruction to the end
// when it runs straight on (a long run is not always the best: the rest
// after it may fuse worse).
std::vector<int> choose_forms(const std::vector<Instruction>& code) {
  size_t n = code.size();
  std::vector<int> form(n, -1), handlers(n + 1, 0);
  for (size_t i = n; i-- > 0;) {
    handlers[i] = 1 + handlers[i + 1];
    for (int f = 0; f < kFusedCount; f++) {
      if (!matches(code, i, f)) continue;
      int through = 1 + handlers[i + fused_info[f].length()];
      if (through < handlers[i] || (through == handlers[i] && form[i] >= 0 &&
                                    fused_info[f].length() > fused_info[form[i]].length())) {
        handlers[i] = through;
        form[i] = f;
      }
    }
  }
  return form;
}

uint32_t block_paragraphs(uint16_t length) { return (uint32_t(length) + 2 + 15) / 16; }

FusedBlock* block_of(uint16_t seg) {
  for (FusedBlock& b : blocks)
    if (b.seg == seg) return &b;
  return nullptr;
}

// A write of n bytes at lin: every run it touches gets its first word back,
// unless the write itself put another word there.
void code_written(uint32_t lin, uint32_t n) {
  for (FusedBlock& b : blocks) {
    uint32_t start = linear(b.seg, 0), end = start + b.length + 2;
    if (lin >= end || lin + n <= start) continue;
    int64_t lo = int64_t(lin) - start, hi = lo + n;
    auto first = std::lower_bound(b.runs.begin(), b.runs.end(), lo - b.longest,
                                  [](const Run& r, int64_t at) { return r.at < at; });
    for (auto it = first; it != b.runs.end() && it->at < hi;) {
      if (it->at + it->bytes > lo) {
        if (word_at(b.seg, it->at) == it->word) set_word_at(b.seg, it->at, it->plain);
        it = b.runs.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace

bool fusing_enabled() {
  static const bool enabled = [] {
    const char* v = std::getenv("QEL_FUSE");
    return !(v && (std::strcmp(v, "off") == 0 || std::strcmp(v, "0") == 0));
  }();
  return enabled;
}

void fuse_code(uint16_t seg, uint16_t length) {
  if (!fusing_enabled() || length == 0) return;
  unfuse_code(seg);
  std::vector<Instruction> code = instructions(seg, length);
  FusedBlock block{seg, length, {}};
  // The runs first, then the statement markers before them.  A run's
  // handler reads none of the words after its first, so the instructions
  // inside a run start runs of their own, for the jumps that land there.
  std::vector<uint16_t> run_bytes(code.size(), 0);
  std::vector<int> forms = choose_forms(code);
  for (size_t i = 0; i < code.size(); i++) {
    int f = forms[i];
    if (f < 0) continue;
    uint32_t bytes = 0;
    for (int k = 0; k < fused_info[f].length(); k++) bytes += code[i + k].bytes;
    run_bytes[i] = uint16_t(bytes);
    set_word_at(seg, code[i].at, fused_word(f));
    block.runs.push_back(Run{code[i].at, uint16_t(bytes), fused_word(f), uint16_t(code[i].op)});
  }
  for (size_t i = 0; i + 1 < code.size(); i++) {
    if (code[i].op != Op::OP_STATEMENT) continue;
    uint16_t next = word_at(seg, code[i + 1].at);
    if (!fuses_after_statement(next)) continue;
    uint16_t covered = run_bytes[i + 1] ? run_bytes[i + 1] : code[i + 1].bytes;
    set_word_at(seg, code[i].at, statement_word(next));
    block.runs.push_back(Run{code[i].at, uint16_t(2 + covered), statement_word(next), Op::OP_STATEMENT});
  }
  std::sort(block.runs.begin(), block.runs.end(), [](const Run& a, const Run& b) { return a.at < b.at; });
  for (const Run& r : block.runs) block.longest = std::max(block.longest, r.bytes);
  blocks.push_back(std::move(block));
  watch_listener = code_written;
  watch_paragraphs(seg, block_paragraphs(length), true);
}

void unfuse_code(uint16_t seg) {
  FusedBlock* b = block_of(seg);
  if (!b) return;
  for (const Run& r : b->runs)
    if (word_at(seg, r.at) == r.word) set_word_at(seg, r.at, r.plain);
  watch_paragraphs(seg, block_paragraphs(b->length), false);
  blocks.erase(blocks.begin() + (b - blocks.data()));
}

void forget_fused_code() {
  for (const FusedBlock& b : blocks) watch_paragraphs(b.seg, block_paragraphs(b.length), false);
  blocks.clear();
}

}  // namespace qel
