// Opcode numbers and the static data of every opcode, expanded from
// opcodes.def.  This header knows nothing of handlers, so the tools can use it.
#pragma once

#include <cstdint>
#include <string_view>

namespace qel {

constexpr int kOpcodeCount = 1042;

// How the CASE dispatch reads an instruction of an item list.
enum CaseKind : uint8_t {
  CK_NONE = 0,
  CK_LIT32,       // 32-bit constant in two operand words
  CK_LIT16,       // 16-bit constant, sign-extended
  CK_INT_VAR,     // integer variable, global / local
  CK_INT_LOCAL,
  CK_WORD_VAR,    // word variable, sign-extended
  CK_WORD_LOCAL,
  CK_BYTE_VAR,    // byte variable, zero-extended
  CK_BYTE_LOCAL,
  CK_TO,          // range marker
  CK_SEP,         // item separator
  CK_NEXT,        // end of an item list
  CK_CONST_BASE = 40,  // CK_CONST(v): the constant v (-4 to 8) pushed by the opcode
};
#define CK_CONST(v) (CaseKind)(qel::CK_CONST_BASE + (v))
constexpr int case_constant(uint8_t kind) { return int(kind) - CK_CONST_BASE; }
constexpr bool is_case_constant(uint8_t kind) { return kind >= CK_CONST_BASE - 4 && kind <= CK_CONST_BASE + 8; }

// Opcode numbers by name: Op::OP_END, Op::PrintLiteral.  (The names of
// the screen opcodes are also names of routines, hence the scope.)
struct Op {
  enum : uint16_t {
#define X(num, name, ops, kind, cls, ck, handler, group, synopsis) name = num,
#include "machine/opcodes.def"
#undef X
  };
};

// The families of opcodes, in the order the reference lists them.
#define QEL_OPCODE_GROUPS(G)                                                              \
  G(program, "Program and process")                                                       \
  G(dispatch, "Dispatch and statement hooks")                                             \
  G(errors, "Errors, traps and break")                                                    \
  G(control, "Control flow")                                                              \
  G(procedures, "Procedures and functions")                                               \
  G(data, "DATA and READ")                                                                \
  G(utility, "Machine utilities")                                                         \
  G(scalars, "Scalar variables and references")                                           \
  G(arrays, "Arrays")                                                                     \
  G(strings, "Strings")                                                                   \
  G(records, "Records")                                                                   \
  G(reals, "Real arithmetic")                                                             \
  G(functions, "Mathematical functions")                                                  \
  G(conversion, "Numbers as text")                                                        \
  G(integers, "Integer, logical and bit operations")                                      \
  G(modes, "Display adapter and modes")                                                   \
  G(text, "Text output")                                                                  \
  G(drawing, "Drawing")                                                                   \
  G(fills, "Fills, patterns and polygons")                                                \
  G(mouse, "Mouse")                                                                       \
  G(images, "Bit images")                                                                 \
  G(turtle, "Turtle graphics")                                                            \
  G(windows, "Windows and events")                                                        \
  G(alert, "Alert box")                                                                   \
  G(fileselect, "File selector")                                                          \
  G(menus, "Menus")                                                                       \
  G(channels, "File channels")                                                            \
  G(directories, "Disks and directories")                                                 \
  G(printer, "Printer and serial ports")                                                  \
  G(keyboard, "Keyboard and line input")                                                  \
  G(system, "Other programs, date, time and DOS memory")                                \
  G(recordfiles, "Random-access records and block files")                                 \
  G(machine, "Registers, ports, interrupts and memory")                                   \
  G(sound, "Sound and delays")                                                            \
  G(store, "Expanded-memory store")                                                       \
  G(matrix, "Matrices")

enum class OpGroup : uint8_t {
#define QEL_GROUP_ENUM(id, title) id,
  QEL_OPCODE_GROUPS(QEL_GROUP_ENUM)
#undef QEL_GROUP_ENUM
  count
};
const char* group_title(OpGroup g);

// Fused forms (the FUSED lines of opcodes.def) by name: Fused::LOAD_ADD_INT_VAR
// is the place of that form in the list.
struct Fused {
  enum : uint16_t {
#define X(...)
#define FUSED(name, ...) name,
#include "machine/opcodes.def"
#undef FUSED
#undef X
    kCount
  };
};
constexpr int kFusedCount = Fused::kCount;

// The run of opcodes a fused form carries out.
constexpr int kMaxFusedRun = 8;
struct FusedInfo {
  const char* name;
  uint16_t ops[kMaxFusedRun];
  constexpr int length() const {
    int n = 0;
    while (n < kMaxFusedRun && ops[n] != 0) n++;  // (no run holds OP_END)
    return n;
  }
};
// (Inside a scope derived from Op, the list's opcode names need no Op::.)
struct FusedRuns : Op {
  static constexpr FusedInfo list[kFusedCount + 1] = {
#define X(...)
#define FUSED(name, ...) {#name, {__VA_ARGS__}},
#include "machine/opcodes.def"
#undef FUSED
#undef X
      {"", {}},  // (so that an empty list still makes an array)
  };
};
inline constexpr const FusedInfo* fused_info = FusedRuns::list;

struct OpInfo {
  const char* name;
  int8_t operands;     // -1: counted block, -2: two words and a counted block
  int16_t link_kind;
  uint8_t link_class;
  uint8_t case_kind;
  OpGroup group;
  const char* synopsis;  // "OPERANDS ( BEFORE -- AFTER ) what it does" (opcodes.def)
  bool built;            // has a handler (not `unbuilt`)
};

extern const OpInfo op_info[kOpcodeCount];

// A synopsis taken apart: "OPERANDS ( BEFORE -- AFTER ) TEXT".
struct Synopsis {
  std::string_view operands, before, after, text;
  bool effect_known = true;  // false for "( ? )"
};
Synopsis split_synopsis(const char* synopsis);

// One inline operand of an opcode, as its synopsis names it.
struct OperandSpec {
  enum Kind : uint8_t { variable, table, jump, link, word, long_word, real, text } kind;
  char letter;             // variable, table: the table letter 'A'..'V'
  std::string_view name;   // as written in the synopsis
  int words() const { return kind == variable || kind == long_word ? 2 : kind == real ? 4 : kind == text ? 0 : 1; }
  // Filled in by the link pass: the assembler writes 0 when the source leaves it out.
  bool linked() const { return kind == jump || kind == link; }
};
// The operands of opcode `op` in order; a counted block comes last.
int operand_specs(int op, OperandSpec* out, int max);
constexpr int kMaxOperandSpecs = 8;

// Operand counts again, for constant expressions (op_info's counts).
inline constexpr int8_t op_operand_counts[kOpcodeCount] = {
#define X(num, name, ops, ...) ops,
#include "machine/opcodes.def"
#undef X
};

// Number of 16-bit words an instruction occupies after its opcode word,
// given the first words that follow it.  `first` and `third` are the
// operand words a counted block's length is read from (-1 and -2 forms).
inline int operand_words(int8_t count, uint16_t first, uint16_t third) {
  if (count >= 0) return count;
  if (count == -1) return (first + 3) / 2;   // length word + padded bytes
  return 2 + (third + 3) / 2;                // two words, then a counted block
}

// Opcode number for a mnemonic (exact name, or the same in any case); -1 if none.
int opcode_by_name(std::string_view name);

}  // namespace qel
