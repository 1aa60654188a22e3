// The statement hook (a procedure or a trace channel called at every
// statement marker) and the statement trace file of QEL_TRACE.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// Internal event bit: every statement marker writes a trace line.  Not a
// bit the program can see; it keeps the marker's event check on.
constexpr uint8_t EV_TRACE = 0x01;

// Opens the QEL_TRACE file on first use and turns the trace bit on.
void start_statement_trace();
void write_statement_trace();

// At a statement marker with EV_STATEMENT_HOOK set.
void run_statement_hook();

// The position text of the statement whose marker ends just before
// seg:offset: its module number and the offset of its marker ("module 1
// offset 18"); empty for no position.
std::string position_text(uint16_t seg, uint16_t offset);

void clear_statement_hook();

}  // namespace qel
