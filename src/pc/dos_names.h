// DOS file names: the 8.3 form, search patterns in FCB form, and the short
// aliases the stand-in DOS gives to host names that have no 8.3 form.
//
// Host names are UTF-8 and DOS names code page 437: a DOS name becomes the
// host name of the same characters, and a host name shows in the code page
// where it has them all.  Every entry of a host directory gets one DOS
// name, unique in its directory:
//  - a host name that is an 8.3 name apart from letter case (and is no
//    device name, pc/dos_devices.h) shows as its upper-case form; when
//    several host names share that form, the one written in upper case
//    keeps it, else the first in byte order;
//  - every other host name gets an alias: up to four of its first name
//    characters that DOS allows (upper case, those the code page has), "~",
//    three characters 0-9 A-Z from a hash of the whole host name, and up
//    to three extension characters ("Long File Name.text" -> "LONG~XXX.TEX").  An alias that is
//    taken already tries the next hash value, host names in byte order.
// So a file keeps its DOS name for as long as the names around it do not
// compete for the same one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// A character DOS allows in a file name (after upper-casing).
bool dos_name_char(uint8_t c);

// The name a program typed, as DOS stores it: upper case, the name part cut
// to 8 and the extension to 3 characters, a trailing dot dropped.  False for
// an empty name, a character DOS does not allow, or a second dot.  With
// `wildcards` the characters "*" and "?" are allowed.
bool dos_normalise(std::string_view typed, std::string* out, bool wildcards = false);

// True if the host name is an 8.3 name apart from letter case; its DOS form
// in *dos.
bool host_name_is_83(std::string_view host, std::string* dos);

// Alias candidate `bump` (0 first) of a host name.
std::string host_alias(std::string_view host, uint32_t bump);

// The host name a file or directory made under a DOS name gets.
std::string host_name_for(std::string_view dos_name);

// DOS names for a directory's host names, in the same order (rule above).
std::vector<std::string> dos_names_for(const std::vector<std::string>& host_names);

// An 11-character FCB form: name padded to 8, extension padded to 3.
using FcbName = std::array<char, 11>;

// FCB form of a search pattern: "*" fills the rest of its part with "?".
// False if the pattern is not a valid name (wildcards allowed).
bool fcb_pattern(std::string_view typed, FcbName* out);

// FCB form of a DOS name ("." and ".." included).
FcbName fcb_of(std::string_view dos_name);

// "?" matches any character, the padding blank included.
bool fcb_match(const FcbName& pattern, const FcbName& name);

// The drive and name of an FCB (its first 12 bytes) as DOS's parse of a
// file name into an FCB fills them from text, skipping leading separators:
// drive 0 for the current drive, 1 for A: and so on; name and extension in
// upper case, padded with blanks, "*" filling the rest of its field with
// "?".  Text that is no file name leaves drive 0 and blank fields.  Gives
// the position where the parse stopped.
constexpr size_t kFcbNameBytes = 12;
size_t parse_fcb_name(std::string_view text, size_t at, uint8_t out[kFcbNameBytes]);

}  // namespace qel
