// The assembler: program source text in, program file structure out.
//
// Source form (one item a line; ";" starts a comment):
//   .table LETTER COUNT [BYTES]  element count of a symbol table, and the
//                                uninterpreted bytes after its record
//   .var LETTER NAME...          names for the next elements of a table (A to
//                                V); a name stands for its element's offset
//   .proc NAME...                names in table M (procedures)
//   .label NAME...               names in table V (labels)
//   .const NAME VALUE            a name for a number
//   .header BYTES                the 20 header bytes, when not the usual ones
//   .dt BYTES                    a DT block (26 bytes)
//   .module PR|PS                starts a module; code before the first
//                                .module goes to a PR module
//   .extra BYTES                 the module's extra block
//   .statements N                an explicit statement table of N + 1
//   .entry OFFSET B B B B        entries (else one is made per OP_STATEMENT)
//   .word W...                   raw code words
//   .byte BYTES                  raw code bytes
//   .tail BYTES                  what follows the last module (default "EP")
//   .unchecked                   the block structure is not checked (for
//                                sources that break it on purpose)
//   NAME:                        a code label: @NAME is its offset in its module
//   MNEMONIC OPERANDS            an instruction: an opcode name or #number,
//                                then its operand words
// Operands: numbers (-5, 40000, 0x1A, 'A'), names of constants, real(1.5) or
// real(0xBITS) for a real literal's four words, long(70000) for two words,
// "text" for the counted block of PrintLiteral, OP_PUSH_STR_LIT and OP_DATA
// (escapes \n \r \t \0 \\ \" \xHH).  A name declared with .var, .proc or
// .label stands for its offset where the opcode takes an element of that
// table (the synopsis of the opcode list says which table); where it takes
// a variable (var.X) the name gives both words, the frame offset being 0.
// Words the link pass fills in (jump, link, frame offsets) may be left out
// at the end of the operands.  BYTES are hex pairs or quoted texts.
// Element counts of tables with names are at least the number of names.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "qel_file.h"

namespace qel {

// Where an instruction (or a .word or .byte line) of the source went.
struct SourcePosition {
  int module;       // 1 for the first module
  uint16_t offset;  // byte offset in the module's code
  int line;         // source line, from 1
};

struct AssemblyInfo {
  std::map<std::string, uint16_t> labels;  // code labels: offset in their module
  std::vector<SourcePosition> positions;   // in source order
  bool unchecked = false;                  // the source says .unchecked
};

// Assembles source; on failure returns false with "name:line: message" in *error.
bool assemble(const std::string& source, const std::string& name, QelFile* out, std::string* error,
              AssemblyInfo* info = nullptr);

// As above; `labels`, when given, receives the offset of every code label.
bool assemble(const std::string& source, const std::string& name, QelFile* out, std::string* error,
              std::map<std::string, uint16_t>* labels);

// The source line of the instruction that holds `offset` of a module (the
// last position at or below it); 0 if none.
int source_line(const std::vector<SourcePosition>& positions, int module, uint16_t offset);

}  // namespace qel
