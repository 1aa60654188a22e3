// The assembler: program source text in, program file structure out.
//
// Source form (one item a line; ";" starts a comment):
//   .table LETTER COUNT [BYTES]  element count of a symbol table, and the
//                                uninterpreted bytes after its record
//   .header BYTES                the 20 header bytes, when not the usual ones
//   .dt BYTES                    a DT block (26 bytes)
//   .module PR|PS                starts a module; code before the first
//                                .module goes to a PR module
//   .extra BYTES                 the module's extra block
//   .statements N                an explicit statement table of N + 1
//   .entry OFFSET B B B B        entries (else one is made per OP_STATEMENT)
//   .word W...                   raw code words
//   .tail BYTES                  what follows the last module (default "EP")
//   NAME:                        a label: @NAME is its offset in its module
//   MNEMONIC OPERANDS            an instruction: an opcode name or #number,
//                                then its operand words
// Operands: numbers (-5, 40000, 0x1A, 'A'), real(1.5) or real(0xBITS) for a
// real literal's four words, long(70000) for two words, "text" for the
// counted block of PrintLiteral, OP_PUSH_STR_LIT and OP_DATA (escapes \n
// \r \t \0 \\ \" \xHH).  BYTES are hex pairs or quoted texts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "qel_file.h"

namespace qel {

// Assembles source; on failure returns false with "name:line: message" in *error.
// `labels`, when given, receives the offset of every label in its module.
bool assemble(const std::string& source, const std::string& name, QelFile* out, std::string* error,
              std::map<std::string, uint16_t>* labels = nullptr);

}  // namespace qel
