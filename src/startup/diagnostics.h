// What qelrun tells the user on standard error when a program cannot be
// loaded, linked or run, and where.  Standard output and the exit code stay
// as the program file's rules give them; these lines are extra.
#pragma once

#include <cstdint>
#include <string>

#include "startup/link_module.h"

namespace qel {

// The program file could not be opened or read (errno), or is missing.
void report_unreadable(const std::string& file, int error_number);
// Its first line lacks the signature of a program file.
void report_not_a_program(const std::string& file);
// Its header is not that of a QEL-BASIC PC program.
void report_bad_header(const std::string& file);
// Its items or code are broken (truncated, a word that is no opcode, ...).
void report_bad_code(const std::string& file, const std::string& problem);

// The link pass refused the program.
void report_link_failure(const LinkResult& failure);

// The program ended with an error it did not trap: its code, text and
// place, and the source line when a listing is found.
void report_run_error(int code);

// " (line N of SOURCE: text)" for a place of the loaded program, from its
// listing (QEL_LISTING, or the program's name with the extension .LST);
// empty when there is none or it does not know the place.
std::string listing_note(int module, uint16_t offset);

}  // namespace qel
